/*
 * Checks the text format of method files against a fake parameter store. MethodFileText renders
 * one slot of a CChromatograph as INI-style sections, one per element kind, and reads each value
 * through FakeMethodParams. The expected texts assume that a read nobody answered comes back as
 * its own address in the form At builds, while Answer fixes a value. ReadMethodFromFile and
 * ReadPeriferyMethodFromFile parse such text, pick elements by the keys that identify them and
 * record each parameter write in params.writes, which the tests compare entry by entry.
 */
#include "files/MethodFormat.h"

#include <gtest/gtest.h>

#include <string>

#include "instrument/Panel.h"
#include "files/FakeMethodParams.h"
#include "accessories/ExtDev.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/InPort.h"
#include "model/ModelRig.h"
#include "model/Tap.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

using files_test::FakeMethodParams;
using model_rig::Make;
using Write = FakeMethodParams::Write;

// Builds the "class/number/param/sub" text, e.g. At(4, 7, 203) gives "4/7/203/0", which is what
// the expected texts use for any address left unanswered.
std::string At(uint32_t cls, uint32_t number, uint32_t param, uint32_t sub = 0) {
    return std::to_string(cls) + "/" + std::to_string(number) + "/" + std::to_string(param) + "/" +
           std::to_string(sub);
}

// Each test gets a fresh chromatograph wired into the panel, a capturing console and a fresh fake
// store, so answers and recorded writes start empty every time.
class MethodFormatTest : public ::testing::Test {
protected:
    // One channel with start number 1 is always present, so the writer emits a [CHANNEL] section
    // and the reader can select that channel by StartNumber=1.
    void SetUp() override {
        panel.Wiring().chrom = &chrom;
        CChannel channel(&rig.clock);
        channel.SetType(TYPE_CHAN);
        channel.SetStartNumber(1);
        chrom.AddChannel(channel);
    }
    // The helpers create each element through Make with its kind's type code, set the fields the
    // file identifies it by, register it with the chromatograph and return it for address lookups.
    CTap* AddTap(uint8_t physical, uint8_t virtualType) {
        auto* tap = Make<CTap>(TYPE_TAP);
        tap->SetPhysicalNumber(physical);
        tap->SetVirtualType(virtualType);
        chrom.AddTap(tap);
        return tap;
    }
    CClapan* AddValve(uint8_t physical) {
        auto* valve = Make<CClapan>(TYPE_CLAPAN);
        valve->SetPhysicalNumber(physical);
        chrom.AddClapan(valve);
        return valve;
    }
    CRegulator* AddRegulator(uint8_t board, uint8_t number, uint8_t channels) {
        auto* regulator = Make<CRegulator>(TYPE_REG);
        regulator->SetBoardNumber(board);
        regulator->SetNumberOnBoard(number);
        regulator->SetChannelCount(channels);
        chrom.AddRegulator(regulator);
        return regulator;
    }
    CThermostat* AddThermostat(uint8_t board, uint8_t heater) {
        auto* thermostat = Make<CThermostat>(TYPE_THERM);
        thermostat->SetBoardNumber(board);
        thermostat->SetHeaterNumber(heater);
        chrom.AddThermostat(thermostat);
        return thermostat;
    }
    CInPort* AddInPort(uint8_t virtualType, uint8_t virtualNumber) {
        auto* inPort = Make<CInPort>(TYPE_INPORT);
        inPort->SetVirtualType(virtualType);
        inPort->SetVirtualNumber(virtualNumber);
        chrom.AddInPort(inPort);
        return inPort;
    }
    // Unique number of the channel added in SetUp, used as the element number in channel
    // addresses.
    uint32_t ChannelNumber() { return chrom.GetChannel(0).GetUniqueNumber(); }
    // The number an element's parameters are addressed by, not the board's that some kinds also carry.
    static uint32_t Number(const CElement& element) { return element.GetUniqueNumber(); }

    // Collects console output so a test can check reader errors such as an unmatched tap.
    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig;
    CChromatograph chrom;
    CPanel panel;
    FakeMethodParams params;
};

}  // namespace

// The regulator is added first, yet sections follow a fixed kind order: channel, tap, valve,
// transline, single therm, regulator.
TEST_F(MethodFormatTest, SectionsAreWrittenFromTheSavedSlotInKindOrder) {
    CRegulator* regulator = AddRegulator(1, 2, 1);
    auto* column = Make<CSingleTherm>(TYPE_ST, 2);
    chrom.AddSingleTherm(column);
    auto* other = Make<CSingleTherm>(TYPE_ST, 5);
    chrom.AddSingleTherm(other);
    CClapan* valve = AddValve(5);
    // Stores a three-switching program for slot 4; the valve's six Switch lines come from it, even
    // though its SwitchCount read stays unanswered.
    valve->SetProgram(4, SwitchingProgram(3));
    CTap* tap = AddTap(3, 100);
    // Answering the tap's switch count with "2" makes the writer emit SwitchCount=2 literally and
    // loop over 2×3=6 entries.
    params.Answer(4, tap->GetUniqueNumber(), 165, "2");
    const uint32_t r = Number(*regulator);
    // Iso-bar counts of 1, 0 and 0 give three IsoBarFirst lines and no second or third ones.
    params.Answer(4, r, 466, "1");
    params.Answer(4, r, 467, "0");
    params.Answer(4, r, 468, "0");

    const uint32_t c = ChannelNumber();
    const uint32_t t = tap->GetUniqueNumber();
    const uint32_t v = valve->GetUniqueNumber();
    std::string expected = "[METHOD]\nName=M1\n\n";
    expected += "[CHANNEL]\nStartNumber=1\nAnalysisTime=" + At(4, c, 203) + "\nWaitingTime=" + At(4, c, 204) +
                "\nEquilibrTime=" + At(0, c, 214) + "\nBlowing=" + At(4, c, 210) + "\n\n";
    expected += "[TAP]\nPhysicalNumber=" + At(4, t, 190) + "\nStartEvent=" + At(4, t, 191) + "\nSwitchCount=2\n";
    for (uint32_t i = 0; i < 6; ++i) {  // three fields per switching for this virtual type
        expected += "Switch" + std::to_string(i) + "=" + At(4, t, 134, i) + "\n";
    }
    expected += "\n[VALVE]\nPhysicalNumber=" + At(4, v, 190) + "\nStartEvent=" + At(4, v, 191) +
                "\nSwitchCount=" + At(4, v, 165) + "\n";
    for (uint32_t i = 0; i < 6; ++i) {  // the slot's own three switchings
        expected += "Switch" + std::to_string(i) + "=" + At(4, v, 134, i) + "\n";
    }
    // The single therm made with 2 appears as [TRANSLINE] and the one made with 5 as
    // [SINGLETHERM], each identified only by its component number.
    expected += "\n[TRANSLINE]\nNumber=" + std::to_string(column->GetCompNumber()) + "\n\n";
    expected += "[SINGLETHERM]\nNumber=" + std::to_string(other->GetCompNumber()) + "\n\n";
    expected += "[REGULATOR]\nPhysicalNumberWithBoard=" + At(0, r, 636) + "\nMode=" + At(0, r, 472) +
                "\nIsoBarsFirstCount=1\n";
    for (uint32_t i = 0; i < 3; ++i) {
        expected += "IsoBarFirst" + std::to_string(i) + "=" + At(4, r, 469, i) + "\n";
    }
    // Only the regulator's one gas channel has a prelaunch line, addressed by that gas channel.
    expected += "IsoBarsSecondCount=0\nIsoBarsThirdCount=0\nPrelaunchFirst=" +
                At(4, regulator->GetGasChannel(0).GetUniqueNumber(), 191) + "\n\n";

    // The slot is passed last; the class 0 addresses above are read outside slot 4.
    EXPECT_EQ(MethodFileText("M1", chrom, panel, params, 4), expected);
}

TEST_F(MethodFormatTest, DetectorSwitchingsAndInPortModeOnlyWhereTheyExist) {
    // The plain detector has no switching program, so its section must carry no SwitchCount.
    CDetector* plain = CreateDetector(0).release();  // unique numbers of their boards
    plain->SetUniqueNumber(0x1000);
    chrom.AddDetector(plain);
    auto switching = CreateDetector(2);
    // One switching in slot 5 yields Switch0 and Switch1 only, hence no Switch2 anywhere in the
    // text.
    dynamic_cast<CPID&>(*switching).SetProgram(5, SwitchingProgram(1));
    switching->SetUniqueNumber(0x2000);
    const CDetector* second = switching.get();
    chrom.AddDetector(switching.release());
    CInPort* inPort = AddInPort(2, 7);

    const std::string text = MethodFileText("D", chrom, panel, params, 5);
    // Offset of the second [DETECTOR] header; everything before it covers the plain detector's
    // section and earlier ones.
    const size_t at = text.find("[DETECTOR]", text.find("[DETECTOR]") + 1);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.substr(0, at).find("SwitchCount"), std::string::npos);
    EXPECT_NE(text.find("[DETECTOR]\nUniqueNumber=" + At(5, Number(*second), 136) + "\n", at), std::string::npos);
    EXPECT_NE(text.find("Switch1=" + At(5, Number(*second), 134, 1) + "\n\n", at), std::string::npos);
    EXPECT_EQ(text.find("Switch2="), std::string::npos);
    // In-port: virtual type and number in one value; no split mode without a split injector; the solvent
    // type is written from the working values.
    const uint32_t p = inPort->GetUniqueNumber();
    // 519 is 2×256+7, virtual type 2 in the high byte and number 7 in the low byte.
    EXPECT_NE(text.find("[INPORT]\nVirtualTypeNumber=519\nEconomy=" + At(5, p, 286) + "\nSeptumPurge=" +
                        At(0, p, 290) + "\nSampleVolume=" + At(0, p, 292) + "\nSolventType=" + At(0, p, 293) +
                        "\n\n"),
              std::string::npos);
}

// Only lines between [METHOD] and the next header count, and the last Name wins. Keys before any
// header are ignored, and a text with no method section gives an empty name.
TEST_F(MethodFormatTest, MethodNameIsTheLastNameOfTheMethodSection) {
    EXPECT_EQ(MethodNameInText("Name=a\n[METHOD]\nName = first \nName=second\n[TAP]\nName=tap\n"), "second");
    EXPECT_EQ(MethodNameInText("[TAP]\nName=tap\n"), "");
}

// The reader locates each element by its identifying key, writes into slot 4 or class 0, and skips
// sections that match nothing.
TEST_F(MethodFormatTest, ReaderAppliesKeysToTheSelectedElementsOfTheLoadedSlot) {
    CTap* tap = AddTap(3, 100);
    CThermostat* thermostat = AddThermostat(1, 4);
    CRegulator* regulator = AddRegulator(2, 1, 1);
    AddInPort(2, 7);
    // Two in-ports share virtual type 2 and number 7; the expected writes go only to the one added
    // later.
    CInPort* laterPort = AddInPort(2, 7);
    const uint32_t c = ChannelNumber();
    const uint32_t t = tap->GetUniqueNumber();
    const uint32_t h = thermostat->GetUniqueNumber();
    const uint32_t g = regulator->GetGasChannel(0).GetUniqueNumber();
    const uint32_t p = laterPort->GetUniqueNumber();
    // PhysicalNumberWithBoard=260 is 1×256+4, the thermostat on board 1 with heater 4. 513 is
    // 2×256+1, the regulator on board 2 with number 1. The [VAPORIZER] section leaves no write.
    const std::string text =
        "AnalysisTime=9\n"  // before any section
        "[METHOD]\nName=x\n\n"
        "[CHANNEL]\nAnalysisTime=1\nStartNumber=1\nAnalysisTime=12.5\nEquilibrTime=3\nBlowing=300\n\n"
        "[TAP]\nPhysicalNumber=9\nStartEvent=1\n\n"
        "[TAP]\nPhysicalNumber=3\nStartEvent=1\nSwitchCount=2\nSwitch4=7\nSwitch5=1.5\nSwitchX=1\n\n"
        "[THERMOSTAT]\nPhysicalNumberWithBoard=260\nIsoThermsCount=2\nIsoTherm12=5\nIsoTherm1234=6\n"
        "Prelaunch=1\n\n"
        "[REGULATOR]\nPhysicalNumberWithBoard=513\nMode=2\nIsoBarsFirstCount=1\nIsoBarFirst2=0.5\n"
        "PrelaunchFirst=1\nPrelaunchSecond=1\n\n"
        "[INPORT]\nVirtualTypeNumber=519\nEconomy=1\nSeptumPurge=3\nSolventType=2\n\n"
        "[VAPORIZER]\nNumber=1\n";
    ReadMethodFromFile(text, chrom, params, 4);

    // StartNumber, PhysicalNumber, IsoThermsCount and IsoBarsFirstCount produce no writes. Of the
    // two AnalysisTime lines only 12.5 lands. Blowing 300 becomes 300−256=44. SwitchX,
    // IsoTherm1234 and PrelaunchSecond are dropped.
    const std::vector<Write> expected = {
        {{4, c, 203, 0}, "12.5", false, 0},
        {{0, c, 214, 0}, "3", false, 0},
        {{4, c, 210, 0}, "44", true, 0},  // 300 in byte form
        {{4, t, 191, 0}, "1", true, 0},
        {{4, t, 165, 0}, "2", false, 0},
        {{4, t, 134, 4}, "7", true, 0},
        {{4, t, 134, 5}, "1.5", false, 0},
        {{4, h, 505, 12}, "5", false, 6},
        {{4, h, 191, 0}, "1", true, 6},
        {{0, Number(*regulator), 472, 0}, "2", true, 0},
        {{4, Number(*regulator), 469, 2}, "0.5", false, 6},
        {{4, g, 191, 0}, "1", true, 6},
        {{4, p, 286, 0}, "1", true, 6},
        {{0, p, 290, 0}, "3", false, 0},
        {{4, p, 293, 0}, "2", true, 6},
    };
    EXPECT_EQ(params.writes, expected);
    // The first [TAP] names physical number 9, which no tap has, so the reader reports it and
    // writes nothing for that section.
    EXPECT_TRUE(console.Contains("ERR: Tap nothing"));
}

TEST_F(MethodFormatTest, WrittenMethodReadsBackIntoAnotherSlot) {
    CTap* tap = AddTap(3, 0);
    CThermostat* thermostat = AddThermostat(0, 2);
    // The answered physical numbers, tap 3 and thermostat 2 on board 0, match the elements, so the
    // reader finds them again. The counts of 1 produce the entries counted below.
    params.Answer(5, tap->GetUniqueNumber(), 190, "3");
    params.Answer(5, tap->GetUniqueNumber(), 165, "1");
    params.Answer(5, tap->GetUniqueNumber(), 191, "1");
    params.Answer(0, thermostat->GetUniqueNumber(), 636, "2");
    params.Answer(5, thermostat->GetUniqueNumber(), 504, "1");
    params.Answer(5, thermostat->GetUniqueNumber(), 191, "1");
    params.Answer(5, chrom.GetChannel(0).GetUniqueNumber(), 210, "1");
    const std::string text = MethodFileText("R", chrom, panel, params, 5);

    // Reading into slot 1 must store the slot-5 values under class 1 and never under class 5.
    ReadMethodFromFile(text, chrom, params, 1);
    int prelaunch = 0;
    int entries = 0;
    for (const Write& w : params.writes) {
        EXPECT_NE(w.address.Class, 5u);
        if (w.address.Param == 191 && w.address.Class == 1) {
            EXPECT_TRUE(w.byte);
            EXPECT_EQ(w.text, "1");
            ++prelaunch;
        }
        // Counts the Switch and IsoTherm writes coming from one switching and one iso-therm, five
        // in all.
        entries += w.address.Param == 134 || w.address.Param == 505;
    }
    EXPECT_EQ(prelaunch, 2);  // the tap's start event and the thermostat's flag
    EXPECT_EQ(entries, 2 + 3);
}

TEST_F(MethodFormatTest, ExternalDevicesHaveSectionsByKindAndPort) {
    auto addDevice = [&](uint16_t kind, uint8_t port) {
        auto* device = Make<CExtDev>(TYPE_ED, kind);
        device->SetPortNumber(port);
        chrom.AddExtDev(device);
        return device->GetUniqueNumber();
    };
    // Each device is picked by kind and port; the conditioner on port 4 has no keys of its own.
    const uint32_t als = addDevice(EXT_DEV_AS, 2);
    const uint32_t tds = addDevice(EXT_DEV_TDS, 3);
    addDevice(EXT_DEV_CND, 4);
    const uint32_t pyrolyser = addDevice(EXT_DEV_PRL, 5);
    // An iso-therm count of 1 in slot 1 gives IsoThermB0 but no IsoThermB3.
    params.Answer(1, pyrolyser, 1109, "1");

    const std::string text = MethodFileText("E", chrom, panel, params, 1);
    const size_t first = text.find("[ALS]\nPortNumber=2\nFirstVial=" + At(1, als, 1002) + "\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("FlowDesortion=" + At(1, tds, 1086) + "\n"), std::string::npos);
    // The conditioner adds only an empty line between the desorber's section and the pyrolyser's.
    EXPECT_NE(text.find("WaitingTime=" + At(1, tds, 1094) + "\n\n\n[PyrolysisPB]\nPortNumber=5\n"),
              std::string::npos);
    EXPECT_NE(text.find("IsoThermsCountB=1\nIsoThermB0=" + At(1, pyrolyser, 1108, 0)), std::string::npos);
    EXPECT_EQ(text.find("IsoThermB3"), std::string::npos);

    const std::string sections =
        "[ALS]\nPortNumber=2\nFirstVial=4\n\n"
        "[TDS]\nPortNumber=3\nGasType=2\nLeakless=1\n\n"
        "[AVS]\nPortNumber=2\nProbeTemp=90\n\n"  // port 2 carries no headspace sampler
        "[PyrolysisPB]\nPortNumber=5\nIsoThermsCountB=2\nIsoThermB4=7.5\n\n";
    // Port 3 selects only the desorber's section, so [ALS], [AVS] and [PyrolysisPB] are skipped.
    // Its two values go to class 0, the slot passed here.
    ReadPeriferyMethodFromFile(sections, chrom, params, 0, 3);
    const std::vector<Write> fromPortThree = {
        {{0, tds, 1074, 0}, "2", true, 0},
        {{0, tds, 1078, 0}, "1", false, 0},
    };
    EXPECT_EQ(params.writes, fromPortThree);

    params.writes.clear();
    // With every port, the ALS, desorber and pyrolyser sections apply in file order, giving five
    // writes; [AVS] on port 2 matches no device.
    ReadPeriferyMethodFromFile(sections, chrom, params, 0, kAllPorts);
    ASSERT_EQ(params.writes.size(), 5u);
    EXPECT_EQ(params.writes[0], (Write{{0, als, 1002, 0}, "4", false, 0}));
    EXPECT_EQ(params.writes[3], (Write{{0, pyrolyser, 1109, 0}, "2", false, 0}));
    EXPECT_EQ(params.writes[4], (Write{{0, pyrolyser, 1108, 4}, "7.5", false, 0}));
}
