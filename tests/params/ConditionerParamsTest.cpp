// The parameter rows of the accessories that keep their values in the device: the conditioner (CND), the
// hydrogen sensor (HS) and the cryo hub (CHB).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accessories/Conditioner.h"
#include "accessories/CryoHub.h"
#include "accessories/HydroSensor.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "params/ParamAccess.h"

namespace {

using model_rig::Make;

class DeviceValueParamsTest : public ::testing::Test {
protected:
    void SetUp() override { panel.Wiring().chrom = &chrom; }

    template <typename Device>
    Device* AddDevice(uint16_t kind) {
        // The device is made as an external-device element and handed to the chromatograph.
        auto* device = Make<Device>(TYPE_ED, kind);
        chrom.AddExtDev(device);
        return device;
    }
    void Set(CExtDev* device, uint32_t param, const ParamValue& value, uint32_t addrClass = 0,
             uint8_t slot = METHOD_SLOT_WORK, uint32_t sub = 0) {
        // The address class is passed on as the source as well, so a class-1 write also counts as
        // source 1.
        SetElementParametr(panel, chrom, addrClass, device->GetUniqueNumber(), param, sub, value,
                                 static_cast<ParamSource>(addrClass), slot);
    }
    void Set(CExtDev* device, uint32_t param, const char* text, uint32_t addrClass = 0,
             uint8_t slot = METHOD_SLOT_WORK) {
        Set(device, param, ParamValue::Text(text), addrClass, slot);
    }
    std::string Get(CExtDev* device, uint32_t param, uint8_t slot = METHOD_SLOT_WORK) {
        std::string out;
        return GetElementParametr(panel, chrom, 0, device->GetUniqueNumber(), param, 0, out, 0, slot);
    }
    // The queued notices of the connection for the two level rows, in their order.
    std::vector<ParamAddress> LevelChanges(uint8_t source) {
        std::vector<ParamAddress> changes;
        while (panel.Connections().Changes().Count(source) > 0) {
            const ParamAddress change = panel.Connections().Changes().Pop(source);
            if (change.Param == 1163 || change.Param == 1164) {
                changes.push_back(change);
            }
        }
        return changes;
    }

    CChromatograph chrom;
    CPanel panel;
};

TEST_F(DeviceValueParamsTest, ConditionerLimitAndCompressorTimes) {
    auto* cnd = AddDevice<CConditioner>(EXT_DEV_CND);
    Set(cnd, 641, "65");
    // 65 is held to 50.0; the raw value is kept in tenths, so it is 500. The write marks the
    // method as changed.
    EXPECT_EQ(cnd->GetLimitTempRaw(), 500u);
    EXPECT_EQ(Get(cnd, 641), "50.0");
    EXPECT_TRUE(cnd->IsMethodChanged());
    // A class-1 write to the first comparison slot is what the current slot then reads.
    Set(cnd, 641, "35.5", 1, METHOD_SLOT_COMP1);
    EXPECT_EQ(Get(cnd, 641, METHOD_SLOT_CURR), "35.5");

    Set(cnd, 1037, "90");
    // Work time is stored at 6000 per unit, so 90 becomes 540000.
    EXPECT_EQ(cnd->GetComprWorkTime().Get(), 540000u);
    EXPECT_EQ(Get(cnd, 1037), "90");
    Set(cnd, 1038, "7.9");
    // 7.9 is cut to 7 before storing, which gives 42000, and the row reads back 7.
    EXPECT_EQ(cnd->GetComprMeltTime().Get(), 42000u);
    EXPECT_EQ(Get(cnd, 1038), "7");

    cnd->GetReportedTime().Set(1250);
    // The reported time is kept in hundredths, so 1250 reads as 12.5.
    EXPECT_EQ(Get(cnd, 1032), "12.5");
}

TEST_F(DeviceValueParamsTest, ConditionerStatusBits) {
    auto* cnd = AddDevice<CConditioner>(EXT_DEV_CND);
    struct Case {
        uint8_t status;
        const char *cmt, *fns, *drs;
    };
    // 1035 reads 2 when bits 0x02 and 0x04 are both set, 1 with 0x02 alone and 0 with 0x04 alone.
    // Status 0x09 makes 1034 and 1036 read 1.
    for (const Case& c : {Case{0x06, "0", "2", "0"}, Case{0x04, "0", "0", "0"}, Case{0x02, "0", "1", "0"},
                          Case{0x09, "1", "0", "1"}}) {
        cnd->SetStatus(c.status);
        EXPECT_EQ(Get(cnd, 1034), c.cmt) << int(c.status);
        EXPECT_EQ(Get(cnd, 1035), c.fns) << int(c.status);
        EXPECT_EQ(Get(cnd, 1036), c.drs) << int(c.status);
    }
    EXPECT_EQ(Get(cnd, 1732), "1");
}

TEST_F(DeviceValueParamsTest, HydrogenSensorLevelsFollowTheUnit) {
    auto* hs = AddDevice<CHydroSensor>(EXT_DEV_HS);
    struct Case {
        uint8_t units;
        uint32_t param;
        const char* text;
        int32_t stored;
        const char* read;
    };
    // Unit 1 scales by 10000, so 0.5 is stored as 5000. In unit 0, 1163 is held to 1000..9999, and
    // 1164 stops at 25000. In unit 2, 30 is stored as 12000. In unit 1, 0.5 on 1164 is raised to
    // 10000 and reads 1.0000.
    const Case cases[] = {
        {1, 1163, "0.5", 5000, "0.5000"},
        {0, 1163, "0.5", 1000, "1000.0000"},
        {0, 1163, "12000", 9999, "9999.0000"},
        {0, 1164, "30000", 25000, "25000.0000"},
        {2, 1164, "30", 12000, "30.0000"},
        {1, 1164, "0.5", 10000, "1.0000"},
    };
    for (const Case& c : cases) {
        hs->SetMeasUnits(c.units);
        Set(hs, c.param, c.text);
        // Row 1163 keeps its value in config entry 5 and row 1164 in entry 6.
        EXPECT_EQ(hs->GetConfigValue(c.param == 1163 ? 5 : 6), c.stored) << c.param << " " << c.text;
        EXPECT_EQ(Get(hs, c.param), c.read) << c.param << " " << c.text;
    }
}

TEST_F(DeviceValueParamsTest, HydrogenSensorUnitsQueueTheLevelsAndKeepThem) {
    auto* hs = AddDevice<CHydroSensor>(EXT_DEV_HS);
    hs->SetConfigValue(5, 5000);
    hs->SetConfigValue(6, 20000);
    // The units are written with sub-index 4, which the queued level notices carry on.
    Set(hs, 1165, ParamValue::Byte(2), 0, METHOD_SLOT_WORK, 4);
    EXPECT_EQ(hs->GetMeasUnits(), 2);
    // A change of unit keeps both stored levels as they are and does not mark the configuration
    // changed; it only queues 1163 and 1164 for source 2.
    EXPECT_EQ(hs->GetConfigValue(5), 5000);
    EXPECT_EQ(hs->GetConfigValue(6), 20000);
    const uint32_t n = hs->GetUniqueNumber();
    const std::vector<ParamAddress> expected = {{0, n, 1163, 4}, {0, n, 1164, 4}};
    EXPECT_EQ(LevelChanges(2), expected);
    EXPECT_FALSE(hs->IsConfigChanged());

    Set(hs, 1165, ParamValue::Byte(3));
    // After units 3 is written, the row reads 0.
    EXPECT_EQ(Get(hs, 1165), "0");
    Set(hs, 137, ParamValue::Byte(4));
    // Gas type 4 reads 0, while 3 is kept.
    EXPECT_EQ(Get(hs, 137), "0");
    Set(hs, 137, ParamValue::Byte(3));
    EXPECT_EQ(Get(hs, 137), "3");
}

TEST_F(DeviceValueParamsTest, HydrogenSensorSettingsMarkTheConfigurationForEveryClass) {
    auto* hs = AddDevice<CHydroSensor>(EXT_DEV_HS);
    hs->SetConfigValue(0, 1);
    // A class-3 write to the third comparison slot still clears config entry 0 and marks the
    // configuration changed.
    Set(hs, 1158, ParamValue::Byte(2), 3, METHOD_SLOT_COMP3);
    EXPECT_EQ(hs->GetConfigValue(0), 0);
    EXPECT_TRUE(hs->IsConfigChanged());
    Set(hs, 1162, "-350");
    EXPECT_EQ(Get(hs, 1162), "-350");
    // Row 1800 has no entry here and reads 0.
    EXPECT_EQ(Get(hs, 1800), "0");
}

TEST_F(DeviceValueParamsTest, CryoHubValuesGoThroughTheHubsLimits) {
    auto* hub = AddDevice<CCryoHub>(EXT_DEV_CHB);
    Set(hub, 1170, "-12.5", 1, METHOD_SLOT_COMP1);
    // −12.5 is stored in tenths as the 16-bit word 65411 (65536 − 125), and the row reads that
    // word back in tenths.
    EXPECT_EQ(hub->GetMethodParam(CCryoHub::kTemp), 65411);
    EXPECT_EQ(Get(hub, 1170), "6541.1");
    Set(hub, 1170, "12.5", 1, METHOD_SLOT_COMP1);
    EXPECT_EQ(Get(hub, 1170), "12.5");

    Set(hub, 1184, "300", 1, METHOD_SLOT_COMP1);
    EXPECT_EQ(Get(hub, 1184), "300");
    // Writing 1184 sets neither the method flag nor the configuration flag.
    EXPECT_FALSE(hub->IsMethodChanged());
    EXPECT_FALSE(hub->IsConfigChanged());

    Set(hub, 1185, "250");  // refused: the volume would not cover the charge
    // The refused 250 leaves 500, yet the method flag is set after it.
    EXPECT_EQ(Get(hub, 1185), "500");
    EXPECT_TRUE(hub->IsMethodChanged());

    Set(hub, 1186, "2.0");
    EXPECT_EQ(Get(hub, 1186), "2.0");
    EXPECT_EQ(Get(hub, 1174), "48");
    EXPECT_EQ(Get(hub, 1173), "81");
    Set(hub, 1176, ParamValue::Byte(2));
    // A byte of 2 written to 1176 reads back 0.
    EXPECT_EQ(Get(hub, 1176), "0");
    hub->SetStatus(CCryoHub::kStageStatus, 2);
    hub->SetStatus(4, 17);
    // Row 201 reads the stage status, and row 1183 reads status entry 4.
    EXPECT_EQ(Get(hub, 201), "2");
    EXPECT_EQ(Get(hub, 1183), "17");
}

}  // namespace
