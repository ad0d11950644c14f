// The instrument's own rows (class 10): method flags, command results, the PC write permission and the
// confirmation of the configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "params/ParamAccess.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"

namespace {

// Row numbers used below; kPc2 is the writing source and kConnection2 is the connection index the
// tests check for it.
constexpr uint32_t kMethodSaved = 4;
constexpr uint32_t kNewMethodName = 7;
constexpr uint32_t kMainUser = 46;
constexpr uint32_t kMH = 49;
constexpr uint32_t kBRM = 50;
constexpr uint32_t kFRM = 51;
constexpr uint32_t kCCC = 53;
constexpr uint32_t kSPRGRes = 1428;
constexpr ParamSource kPc2 = 2;
constexpr uint8_t kConnection2 = 1;

class InstrumentParamsTest : public ::testing::Test {
protected:
    void SetUp() override { panel.Wiring().chrom = &chrom; }

    // Every write addresses element 0 of class TYPE_NULL and comes from kPc2 unless a test passes
    // another source.
    void Set(uint32_t param, const ParamValue& value, ParamSource source = kPc2, uint32_t sub = 0) {
        SetParametr(panel, TYPE_NULL, 0, param, sub, value, source);
    }
    std::string Get(uint32_t param, uint32_t sub = 0) {
        // The buffer starts as "stale", so a row that leaves it untouched can be told apart from
        // one that writes an empty string.
        std::string out = "stale";
        return GetParametr(panel, TYPE_NULL, 0, param, sub, out, kPc2);
    }

    platform::sim::CaptureConsole console;
    CChromatograph chrom;
    CPanel panel;
};

// With write permission cleared, mode 0 leaves it cleared for any signature. In mode 1, text "0"
// enables connections 2 and 0. The signature XOR 1 differs in its lowest bit and clears it. 2 <<
// 16 puts kind 2 in the upper half and changes nothing. The value read from kMH enables it again.
TEST_F(InstrumentParamsTest, ConfigurationSignatureSetsTheSendersPermissionOutsideModeZero) {
    panel.Connections().SetWriteEnabled(kConnection2, 0);
    Set(kMH, ParamValue::Text("0"));  // mode 0 ignores the signature
    EXPECT_EQ(panel.Connections().IsWriteEnabled(kConnection2), 0);

    panel.Connections().SetMethodLoadMode(1);
    Set(kMH, ParamValue::Text("0"));  // kind 0 matches 0 only
    EXPECT_EQ(panel.Connections().IsWriteEnabled(kConnection2), 1);
    EXPECT_EQ(panel.Connections().IsWriteEnabled(0), 1);

    Set(kMH, ParamValue::Text(std::to_string(panel.GetConfigSignature(1) ^ 1)));
    EXPECT_EQ(panel.Connections().IsWriteEnabled(kConnection2), 0);
    Set(kMH, ParamValue::Text(std::to_string(2u << 16)));  // kind 2: nothing happens
    EXPECT_EQ(panel.Connections().IsWriteEnabled(kConnection2), 0);
    Set(kMH, ParamValue::Text(Get(kMH)));  // the signature it reads matches
    EXPECT_EQ(panel.Connections().IsWriteEnabled(kConnection2), 1);
    EXPECT_EQ(Get(kMH), std::to_string(panel.GetConfigSignature(1)));
}

// kBRM clears the sender's permission and sets its BRM flag only in mode 2; in mode 1 it leaves
// permission on. kFRM then restores permission and clears the flag, and both rows read "0".
TEST_F(InstrumentParamsTest, LoadBracketsClearThePermissionOnlyInModeTwo) {
    panel.Connections().SetMethodLoadMode(1);
    Set(kBRM, ParamValue::Byte(0));
    EXPECT_EQ(panel.Connections().IsWriteEnabled(kConnection2), 1);
    panel.Connections().SetMethodLoadMode(2);
    Set(kBRM, ParamValue::Byte(0));
    EXPECT_EQ(panel.Connections().IsWriteEnabled(kConnection2), 0);
    EXPECT_EQ(panel.Connections().GetBrmFlag(kConnection2), 1);
    Set(kFRM, ParamValue::Byte(0));
    EXPECT_EQ(panel.Connections().IsWriteEnabled(kConnection2), 1);
    EXPECT_EQ(panel.Connections().GetBrmFlag(kConnection2), 0);
    EXPECT_EQ(Get(kBRM), "0");
    EXPECT_EQ(Get(kFRM), "0");
}

TEST_F(InstrumentParamsTest, SelfProgrammingResultTravelsInTheSubIndex) {
    // The sub-index 3 comes back as the row's value and is also written to the console log.
    EXPECT_EQ(Get(kSPRGRes, 3), "3");
    EXPECT_NE(console.Text().find("GetParametr TYPE_MESS_NULL_SELF_PROGRAMMING 3\n\n\n\n\n\n\n\n"), std::string::npos);
}

// Each row in the first list reads the stored command result 7, and writing to it leaves that
// result unchanged; the rows in the second list read "0".
TEST_F(InstrumentParamsTest, CommandRowsReadTheLastResult) {
    panel.Status().SetCommandResult(7);
    for (uint32_t param : {8u, 9u, 10u, 11u, 12u, 15u, 18u, 19u, 20u, 21u, 22u, 23u, 37u, 43u}) {
        EXPECT_EQ(Get(param), "7") << param;
        Set(param, ParamValue::Byte(1));  // nothing to store
    }
    EXPECT_EQ(panel.Status().GetCommandResult(), 7);
    for (uint32_t param : {13u, 14u, 36u, 44u, 46u, 53u}) {
        EXPECT_EQ(Get(param), "0") << param;
    }
}

// Rows 5 and 6 both end with the apply flag set after a 0 then a 1 write. The default new name
// reads "123", and each CR or LF in a written name becomes a space.
TEST_F(InstrumentParamsTest, MethodFlagsAndNewName) {
    Set(kMethodSaved, ParamValue::Byte(1));
    EXPECT_EQ(panel.Methods().IsSaveCurrMethod(), 1);
    EXPECT_EQ(Get(kMethodSaved), "1");
    for (uint32_t param : {5u, 6u}) {
        Set(param, ParamValue::Byte(0));
        Set(param, ParamValue::Byte(1));
        EXPECT_EQ(panel.Methods().IsApplyMethod(), 1) << param;
        EXPECT_EQ(Get(param), "1") << param;
    }
    EXPECT_EQ(Get(kNewMethodName), "123");
    Set(kNewMethodName, ParamValue::Text("Oils\r\n[Channel]"));  // a name never breaks the method file's lines
    EXPECT_EQ(Get(kNewMethodName), "Oils  [Channel]");
}

TEST_F(InstrumentParamsTest, MainUserIsTheSender) {
    // The written text is ignored; the sending source, 3 here, becomes the main user.
    Set(kMainUser, ParamValue::Text("whatever"), 3);
    EXPECT_EQ(panel.Connections().GetMainUser(), 3);
}

// A kCCC write from source 1 empties the lost-element list, clears the detector's new mark and the
// panel's new-elements state, and sets the save-on-power-off flag.
TEST_F(InstrumentParamsTest, ConfirmingTheConfigurationForgetsTheLostAndRecordsThePresent) {
    auto* detector = model_rig::Make<CDetector>(TYPE_DET);
    chrom.AddDetector(detector);
    panel.Records().AddLostElement("FID", 1, 0);
    ASSERT_TRUE(panel.HasNewElements());

    Set(kCCC, ParamValue::Byte(0), 1);
    EXPECT_EQ(panel.Records().GetLostElementsCount(), 0);
    EXPECT_FALSE(detector->IsNew());
    EXPECT_FALSE(panel.HasNewElements());
    EXPECT_EQ(panel.Records().IsSaveExistOnPowerOff(), 1);
}

}  // namespace
