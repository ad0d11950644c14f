// The configuration file: what the writer puts down comes back through the readers, the full read makes the
// saved virtual elements, a one-board read touches only its board's elements, and the re-reads of one tap,
// one heater channel and one accessory port apply only their own sections.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "accessories/ManualExtDev.h"
#include "accessories/PyrolysisPB.h"
#include "files/ConfigFile.h"
#include "files/ConfigKeys.h"
#include "files/LanguageFiles.h"
#include "files/StartupFiles.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Door.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/ModelRig.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "platform/FileSystem.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

using model_rig::Make;

// Board unique numbers that select a one-board read. Valves carry them as their board unique
// number, and detectors as their own unique number.
constexpr uint32_t kBoardA = 0x1111;
constexpr uint32_t kBoardB = 0x2222;

// A small instrument with a panel wired to it; each test adds the elements it needs.
class ConfigUnit {
public:
    // The panel reaches chrom and the clock through its wiring and has one channel, so channel
    // number 0 is found and 7 is not.
    ConfigUnit() {
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &rig.clock;
        panel.SetChannelCount(1);
    }
    // Reads and writes go through the panel with kSourceUnit as source, so a test sees the text
    // form the unit itself gives.
    std::string Get(const CElement& element, uint32_t param, uint32_t sub = 0) {
        std::string out;
        return GetParametr(panel, 0, element.GetUniqueNumber(), param, sub, out, kSourceUnit);
    }
    void SetText(const CElement& element, uint32_t param, const std::string& text, uint32_t sub = 0) {
        SetParametr(panel, 0, element.GetUniqueNumber(), param, sub, ParamValue::Text(text), kSourceUnit);
    }
    void SetByte(const CElement& element, uint32_t param, uint8_t value) {
        SetParametr(panel, 0, element.GetUniqueNumber(), param, 0, ParamValue::Byte(value), kSourceUnit);
    }
    // The thermostat is found by board and heater: board 2, heater 1 matches
    // PhysicalNumberWithBoard 2 * 256 + 1 = 513.
    CThermostat* AddThermostat(uint8_t board, uint8_t heater, uint32_t boardUnique = 0) {
        auto* thermostat = Make<CThermostat>(TYPE_THERM);
        thermostat->SetBoardNumber(board);
        thermostat->SetHeaterNumber(heater);
        thermostat->SetBoardUniqueNumber(boardUnique);
        chrom.AddThermostat(thermostat);
        return thermostat;
    }
    // The board argument becomes the detector's own unique number, and chrom holds the released
    // pointer.
    CDetector* AddDetector(uint16_t subType, uint32_t board) {
        CDetector* detector = CreateDetector(subType).release();
        detector->SetUniqueNumber(board);
        chrom.AddDetector(detector);
        return detector;
    }
    CClapan* AddValve(uint8_t physical, uint32_t board) {
        auto* valve = Make<CClapan>(TYPE_CLAPAN);
        valve->SetPhysicalNumber(physical);
        valve->SetBoardUniqueNumber(board);
        chrom.AddClapan(valve);
        return valve;
    }
    CTap* AddTap(uint8_t physical, uint8_t virtualType = TAP_BOARD) {
        auto* tap = Make<CTap>(TYPE_TAP);
        tap->SetPhysicalNumber(physical);
        tap->SetVirtualType(virtualType);
        chrom.AddTap(tap);
        return tap;
    }
    // The defaults make a full read. Passing a board with fullRead 0 makes a one-board read, which
    // creates no virtual elements.
    void Apply(const std::string& text, uint32_t board = 0, uint8_t fullRead = 1) {
        ApplyConfigText(text, chrom, panel, board, fullRead);
    }

    model_rig::RunningClock rig{1000};
    CChromatograph chrom;
    CPanel panel;
};

class ConfigFileTest : public ::testing::Test {
protected:
    // Loaded once for the suite: strings 415, 458 and 476 give the "VTap", "GI" and "Manual" stems
    // of the names that reads give to the elements they make.
    static void SetUpTestSuite() {
        LoadLanguageText(UnitLanguageTable(), "[STRINGS]\n0=Element\n415=VTap\n458=GI\n476=Manual\n");
    }
    platform::sim::CaptureConsole console;
    ConfigUnit unit;
};

// The one-board read makes no tap from a virtual section. The full read makes one, numbers its
// name from 1 and sets parameter 166 from StartPosition.
TEST_F(ConfigFileTest, AVirtualTapSectionMakesTheTapInTheFullReadOnly) {
    const std::string section = "[TAP]\nVirtualType=1\nPhysicalNumber=205\nStartPosition=1\n\n";
    unit.Apply(section, kBoardA, 0);
    EXPECT_EQ(unit.chrom.GetTapsCount(), 0);

    unit.Apply(section);
    ASSERT_EQ(unit.chrom.GetTapsCount(), 1);
    CTap* tap = unit.chrom.GetTap(0);
    EXPECT_EQ(tap->GetName(), "VTap-1");
    EXPECT_EQ(tap->GetPanelName(), "VTap-1");
    EXPECT_EQ(tap->GetVirtualType(), TAP_VIRTUAL);
    EXPECT_EQ(tap->GetPhysicalNumber(), 205);
    EXPECT_EQ(tap->GetType(), TYPE_TAP);
    EXPECT_EQ(unit.Get(*tap, 166), "1");
}

// A full read makes no tap from either section and leaves valve 205 alone. Only ApplyTapConfigText
// for 205 applies the section with that PhysicalNumber, setting 166 and 194 from StartPosition and
// NotRetToStartPos.
TEST_F(ConfigFileTest, AMultiPositionValveSectionIsLeftToTheTapReRead) {
    CTap* valve = unit.AddTap(205, TAP_MPV_FRAMED);
    const std::string text =
        "[TAP]\nPhysicalNumber=3\nStartPosition=1\n\n"
        "[TAP]\nVirtualType=100\nPhysicalNumber=205\nStartPosition=1\nNotRetToStartPos=1\n\n";
    unit.Apply(text);
    EXPECT_EQ(unit.chrom.GetTapsCount(), 1);
    EXPECT_EQ(unit.Get(*valve, 166), "0");

    ApplyTapConfigText(text, unit.chrom, unit.panel, 205);
    EXPECT_EQ(unit.Get(*valve, 166), "1");
    EXPECT_EQ(unit.Get(*valve, 194), "1");
    // Another number picks no section.
    CTap* other = unit.AddTap(206, TAP_MPV_FRAMED);
    ApplyTapConfigText(text, unit.chrom, unit.panel, 206);
    EXPECT_EQ(unit.Get(*other, 166), "0");
}

// Reading for kBoardB applies only the valve on that board and skips [CHANNEL] and [GASINDICATOR].
// The full read applies both valves, makes the gas indicator and finds channel 0.
TEST_F(ConfigFileTest, AOneBoardReadAppliesOnlyThatBoardsElementsAndSkipsFullReadSections) {
    CClapan* onA = unit.AddValve(1, kBoardA);
    CClapan* onB = unit.AddValve(2, kBoardB);
    const std::string text =
        "[CHANNEL]\nStartNumber=0\nEconomy=1\n\n"
        "[VALVE]\nPhysicalNumber=1\nStartPosition=1\n\n"
        "[VALVE]\nPhysicalNumber=2\nStartPosition=1\n\n"
        "[GASINDICATOR]\nVirtualType=3\n\n";
    unit.Apply(text, kBoardB, 0);
    EXPECT_EQ(unit.Get(*onA, 166), "0");
    EXPECT_EQ(unit.Get(*onB, 166), "1");
    EXPECT_EQ(unit.chrom.GetGasIndicatorsCount(), 0);
    EXPECT_FALSE(console.Contains("Channel finded"));

    unit.Apply(text);
    EXPECT_EQ(unit.Get(*onA, 166), "1");
    ASSERT_EQ(unit.chrom.GetGasIndicatorsCount(), 1);
    EXPECT_EQ(unit.chrom.GetGasIndicator(0)->GetName(), "GI-1");
    EXPECT_TRUE(console.Contains("Channel finded (number = 0) tempNumber = "));
}

// Both sections go to the single door in turn, so the later values, 200 and 0, are the ones left.
TEST_F(ConfigFileTest, EveryDoorSectionGoesToTheFirstDoorAndNoDoorIsNoFault) {
    const std::string text = "[DOOR]\nMaxSteps=100\nReverse=1\n\n[DOOR]\nMaxSteps=200\nReverse=0\n\n";
    unit.Apply(text);  // no door yet: the keys are dropped

    auto* door = Make<CDoor>(TYPE_DOOR);
    unit.chrom.AddDoor(door);
    unit.Apply(text);
    EXPECT_EQ(door->GetMaxSteps(), 200);
    EXPECT_EQ(door->GetReverse(), 0);
}

// StartNumber 7 names none of the unit's single channel, so the miss is printed, followed by the
// reader's trace lines exactly as checked.
TEST_F(ConfigFileTest, AMissingChannelIsReportedAndItsKeysDropped) {
    unit.Apply("[CHANNEL]\nStartNumber=7\nEconomy=1\n\n");
    EXPECT_TRUE(console.Contains("Channel don't finded (number = 7)\n"));
    EXPECT_TRUE(console.Contains("ReadConfig: fgets NULL\nReadConfig: NOT BREAK:\nReadConfig: NOT BREAK:\n"));
}

// Each key is written into its section, but FindReadable does not find it, so reading the file
// cannot change that value.
TEST_F(ConfigFileTest, KeysWrittenOnlyForTheRecordAreNeverReadBack) {
    struct Case {
        std::span<const configkeys::Key> keys;
        std::string_view key;
    };
    const Case cases[] = {
        {configkeys::Tap(), "RegulatorSecondExist"},
        {configkeys::Tap(), "LeaklessControl"},
        {configkeys::Tap(), "LeaklessValue"},
        {configkeys::SingleTherm(), "SubType"},
        {configkeys::DetectorHead(), "Name"},
        {configkeys::Perifery(), "RegulatorFirstExist"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(configkeys::FindReadable(c.keys, c.key, ~0u), nullptr) << c.key;
    }
    // [CONFIG] belongs to no element: its Name selects nothing and changes nothing.
    const std::string before = ConfigFileText(unit.chrom, unit.panel);
    // Economy=1 under [CONFIG] reaches no channel, so the rewritten text is the same as before.
    unit.Apply("[CONFIG]\nName=other.ini\nEconomy=1\n\n");
    EXPECT_EQ(ConfigFileText(unit.chrom, unit.panel), before);
}

// Each detector is given values of its own subtype. The file is then read into a fresh unit with
// the same detectors on the same numbers.
TEST_F(ConfigFileTest, DetectorSubtypeKeysComeBackOnlyWhereTheyAreRead) {
    CDetector* tcd = unit.AddDetector(DET_TCD, kBoardA);
    CDetector* pid = unit.AddDetector(DET_PID, kBoardB);
    CDetector* hid = unit.AddDetector(DET_HID, 0x3333);
    unit.SetByte(*tcd, 128, 3);
    unit.SetText(*tcd, 129, "12.5");
    unit.SetByte(*pid, 166, 1);
    unit.SetByte(*pid, 154, 1);
    unit.SetText(*hid, 182, "150");
    unit.SetByte(*hid, 183, 1);
    const std::string text = ConfigFileText(unit.chrom, unit.panel);
    // The expected key lines are built from the unit's own text form, so the test needs no number
    // format of its own.
    const std::string tcdPower = "Power=" + unit.Get(*tcd, 128) + "\n";
    const std::string tcdOffset = "Offset=" + unit.Get(*tcd, 129) + "\n";
    EXPECT_NE(text.find(tcdPower), std::string::npos);
    EXPECT_NE(text.find(tcdOffset), std::string::npos);
    EXPECT_NE(text.find("Polarity="), std::string::npos);  // written for the HID, not read back

    // The fresh HID's polarity is taken before the read, because the written Polarity line must
    // leave it unchanged while every other value must equal the saved unit's.
    ConfigUnit fresh;
    CDetector* tcd2 = fresh.AddDetector(DET_TCD, kBoardA);
    CDetector* pid2 = fresh.AddDetector(DET_PID, kBoardB);
    CDetector* hid2 = fresh.AddDetector(DET_HID, 0x3333);
    const std::string hidPolarity = fresh.Get(*hid2, 183);
    fresh.Apply(text);
    EXPECT_EQ(fresh.Get(*tcd2, 128), unit.Get(*tcd, 128));
    EXPECT_EQ(fresh.Get(*tcd2, 129), unit.Get(*tcd, 129));
    EXPECT_EQ(fresh.Get(*pid2, 166), unit.Get(*pid, 166));
    EXPECT_EQ(fresh.Get(*pid2, 154), unit.Get(*pid, 154));
    EXPECT_EQ(fresh.Get(*hid2, 182), unit.Get(*hid, 182));
    EXPECT_EQ(fresh.Get(*hid2, 183), hidPolarity);
}

// Each section names its element by number. 513 is 2 * 256 + 1 for the thermostat, [REACTOR] and
// [SINGLETHERM] take the components' own numbers, and 258 is board 1, number 2 for the regulator.
TEST_F(ConfigFileTest, SectionNamesAndNumbersSelectTheirElements) {
    CThermostat* thermostat = unit.AddThermostat(2, 1);
    unit.AddThermostat(1, 2);  // 513 is not board 1's heater 2
    auto* reactor = Make<CSingleTherm>(TYPE_ST, 5);
    reactor->SetThermNumber(0);
    reactor->SetThermostat(thermostat);
    unit.chrom.AddSingleTherm(reactor);
    auto* column = Make<CSingleTherm>(TYPE_ST, 1);
    column->SetThermNumber(0);
    column->SetThermostat(thermostat);
    unit.chrom.AddSingleTherm(column);
    auto* regulator = Make<CRegulator>(TYPE_REG);
    regulator->SetBoardNumber(1);
    regulator->SetNumberOnBoard(2);
    regulator->SetChannelCount(1);
    unit.chrom.AddRegulator(regulator);

    unit.Apply("[THERMOSTAT]\nPhysicalNumberWithBoard=513\nMaxTemperature=250\n\n"
               "[REACTOR]\nNumber=" + std::to_string(reactor->GetCompNumber()) + "\nHeatingType=1\n\n"
               "[SINGLETHERM]\nNumber=" + std::to_string(column->GetCompNumber()) + "\nTempLessDet=1\n\n"
               "[REGULATOR]\nPhysicalNumberWithBoard=258\nCalibrkoefExt7=1.25\n\n");
    // MaxTemperature reaches parameter 503. HeatingType from the reactor's section shows as 618 on
    // the thermostat that both single thermostats share.
    EXPECT_EQ(std::stod(unit.Get(*thermostat, 503)), 250.0);
    EXPECT_EQ(unit.Get(*thermostat, 618), "1");
    // TempLessDet from [SINGLETHERM] sets 301 on the column only; the reactor stays at 0.
    EXPECT_EQ(unit.Get(*column, 301), "1");
    EXPECT_EQ(unit.Get(*reactor, 301), "0");
    // CalibrkoefExt7 is entry 7 of parameter 686. Entry 6 must differ, showing that the key
    // reached only its own entry.
    const std::string calibration = unit.Get(*regulator, 686, 7);
    EXPECT_EQ(std::stod(calibration), 1.25);
    EXPECT_NE(unit.Get(*regulator, 686, 6), calibration);
}

// VirtualType=1 makes an in-port and VirtualType=0 makes none, so three sections give two ports;
// OnColumn shows as parameter 287.
TEST_F(ConfigFileTest, InPortAndInjectorSectionsMakeTheirVirtualElements) {
    unit.Apply("[INPORT]\nVirtualType=1\nOnColumn=1\n\n[INPORT]\nVirtualType=1\n\n[INPORT]\nVirtualType=0\nOnColumn=1\n\n"
               "[INJECTOR]\nVirtualType=1\nH2Compensation=-2\n\n");
    ASSERT_EQ(unit.chrom.GetInPortsCount(), 2);
    EXPECT_EQ(unit.Get(*unit.chrom.GetInPort(0), 287), "1");
    EXPECT_EQ(unit.Get(*unit.chrom.GetInPort(1), 287), "0");
    ASSERT_EQ(unit.chrom.GetInjectorsCount(), 1);
    // An H2Compensation of -2 is kept as the unsigned 32-bit value 0xFFFFFFFE, its
    // two's-complement form.
    EXPECT_EQ(unit.chrom.GetInjector(0)->GetCompensation(), 0xFFFFFFFEu);
}

// Manual devices are made only by the full read and named with a space and a count from 1. The
// first shows subtype EXT_DEV_ED and the ExtType of 2 from its section.
TEST_F(ConfigFileTest, ManualDevicesComeBackOnPortsFromTheTopWithBlankNumberedNames) {
    const std::string text =
        "[PERIFERY]\nVirtualType=12\nExtType=2\nPortNumber=255\nType=82\nStartNumber=0\n\n"
        "[PERIFERY]\nVirtualType=12\nPortNumber=254\nStartNumber=0\n\n";
    unit.Apply(text, kBoardA, 0);
    EXPECT_EQ(unit.chrom.GetExtDevsCount(), 0);

    unit.Apply(text);
    ASSERT_EQ(unit.chrom.GetExtDevsCount(), 2);
    CExtDev* first = unit.chrom.GetExtDev(0);
    CExtDev* second = unit.chrom.GetExtDev(1);
    EXPECT_EQ(first->GetPortNumber(), 255);
    EXPECT_EQ(second->GetPortNumber(), 254);
    EXPECT_EQ(first->GetName(), "Manual 1");
    EXPECT_EQ(second->GetPanelName(), "Manual 2");
    EXPECT_EQ(first->GetSubType(), EXT_DEV_ED);
    EXPECT_EQ(first->GetExtType(), 2);
    // A new device is in the first channel; start number 0 takes it out, but not without a Type line.
    EXPECT_EQ(unit.Get(*first, 122), "0");
    EXPECT_EQ(unit.Get(*second, 122), "1");
}

TEST_F(ConfigFileTest, ManualDevicesOfOddVirtualTypesStillTakePortsOfTheirOwn) {
    // A damaged file: the virtual types differ from the manual device's kind, and still no two share a port.
    unit.Apply("[PERIFERY]\nVirtualType=5\n\n[PERIFERY]\nVirtualType=244\n\n[PERIFERY]\nVirtualType=12\n\n");
    // Three sections give three devices on 255, 254 and 253 in section order, and the virtual type
    // 244 is kept as written.
    ASSERT_EQ(unit.chrom.GetExtDevsCount(), 3);
    EXPECT_EQ(unit.chrom.GetExtDev(0)->GetPortNumber(), 255);
    EXPECT_EQ(unit.chrom.GetExtDev(1)->GetPortNumber(), 254);
    EXPECT_EQ(unit.chrom.GetExtDev(2)->GetPortNumber(), 253);
    EXPECT_EQ(unit.chrom.GetExtDev(1)->GetVirtualType(), 244);
}

// A full read before the pyrolyser exists finds nothing on port 3 and changes nothing. The port
// re-read applies BakingTemp only when asked for port 3.
TEST_F(ConfigFileTest, AnAccessorySectionWaitsForItsDeviceOnItsPort) {
    const std::string text = "[PERIFERY]\nPortNumber=3\nType=82\nBakingTemp=300\n\n";
    unit.Apply(text);  // not detected yet: nothing to apply to

    auto* pyrolyser = Make<CPyrolysisPB>(TYPE_ED, EXT_DEV_PRL);
    pyrolyser->SetPortNumber(3);
    unit.chrom.AddExtDev(pyrolyser);
    // Taken first, so the port-2 re-read can be shown to leave parameter 1113 as it was.
    const std::string before = unit.Get(*pyrolyser, 1113);
    ApplyPeriferyConfigText(text, unit.chrom, unit.panel, 0, 2);
    EXPECT_EQ(unit.Get(*pyrolyser, 1113), before);
    ApplyPeriferyConfigText(text, unit.chrom, unit.panel, 0, 3);
    EXPECT_EQ(std::stod(unit.Get(*pyrolyser, 1113)), 300.0);
}

// Heating type 1 on the vaporizer's thermostat is written into the [VAPORIZER] section, with
// heater 4 as PhysicalNumber.
TEST_F(ConfigFileTest, AHeaterChannelGetsItsVaporizerAndSingleThermostatSectionsBack) {
    CThermostat* thermostat = unit.AddThermostat(0, 4);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    vaporizer->SetThermostat(thermostat);
    unit.chrom.AddVaporizer(vaporizer);
    unit.SetByte(*thermostat, 618, 1);
    const std::string text = ConfigFileText(unit.chrom, unit.panel);
    EXPECT_NE(text.find("[VAPORIZER]\nNumber=" + std::to_string(vaporizer->GetCompNumber()) +
                        "\nPhysicalNumber=4\nHeatingType=1\n"),
              std::string::npos);

    // A unit built anew on heater 4 gets the vaporizer's heating type and the appended [COLUMN]
    // TempLessDet back from a re-read for heater 4 alone.
    ConfigUnit restarted;
    CThermostat* again = restarted.AddThermostat(0, 4);
    auto* column = Make<CSingleTherm>(TYPE_ST, 1);
    column->SetThermostat(again);
    restarted.chrom.AddSingleTherm(column);
    auto* made = Make<CVaporizer>(TYPE_VAP);
    made->SetThermostat(again);
    restarted.chrom.AddVaporizer(made);
    ApplyThermElementConfigText(text + "[COLUMN]\nNumber=9\nPhysicalNumber=4\nTempLessDet=1\n\n", restarted.chrom,
                                restarted.panel, 4);
    EXPECT_EQ(restarted.Get(*again, 618), "1");
    EXPECT_EQ(restarted.Get(*column, 301), "1");
    // Another heater's channel takes nothing from these sections.
    restarted.SetByte(*again, 618, 0);
    ApplyThermElementConfigText(text, restarted.chrom, restarted.panel, 5);
    EXPECT_EQ(restarted.Get(*again, 618), "0");
}

// The card's file: written whole, read at start-up; a missing file is reported and read as nothing.
class ConfigFileOnCardTest : public ConfigFileTest {
protected:
    // mkdtemp replaces the X characters of tmpl in place and makes a new directory. The file
    // system is rooted there, so kConfigPath lands under root, as the std::ifstream read shows.
    ConfigFileOnCardTest() {
        char tmpl[] = "/tmp/configfile-XXXXXX";
        root = ::mkdtemp(tmpl);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        unit.panel.Wiring().fileSystem = files.get();
    }
    // Removes the directory and everything the test wrote into it.
    ~ConfigFileOnCardTest() override { std::filesystem::remove_all(root); }

    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
};

TEST_F(ConfigFileOnCardTest, SaveWritesTheFileAndReadTakesItBack) {
    // Nothing has been saved yet, so the read fails and names the file it could not open.
    EXPECT_FALSE(ReadConfig(*files, unit.chrom, unit.panel, 0, 1));
    EXPECT_TRUE(console.Contains("/mnt/mmc/CONFIGS/1.ini Don't opened\n"));

    unit.AddThermostat(0, 1);
    unit.AddThermostat(0, 2);
    auto* regulator = Make<CRegulator>(TYPE_REG);
    regulator->SetChannelCount(1);
    unit.chrom.AddRegulator(regulator);
    ASSERT_TRUE(SaveConfig(*files, &unit.chrom, unit.panel));
    // The save prints each element's name as it goes, and the file opens with a [CONFIG] section
    // naming 1.ini.
    EXPECT_TRUE(console.Contains("Therm-0\nTherm-1\n7\nReg-0\n"));
    std::ifstream in(root + kConfigPath);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "[CONFIG]");
    std::getline(in, first);
    EXPECT_EQ(first, "Name=1.ini");
    EXPECT_TRUE(ReadConfig(*files, unit.chrom, unit.panel, 0, 1));

    // A null instrument is refused with a message instead of a write.
    EXPECT_FALSE(SaveConfig(*files, nullptr, unit.panel));
    EXPECT_TRUE(console.Contains("Config don't saved: Data empty\n"));
    // A card that reported an error still gets the file, but the save is published as failed.
    unit.panel.Status().SetSDCardError();
    EXPECT_FALSE(SaveConfig(*files, &unit.chrom, unit.panel));
}

}  // namespace
