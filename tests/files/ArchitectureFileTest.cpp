// The architecture file and its switch file: what is written per board and element, and what a read of all
// boards or of one board applies. Also the USB stick's mount, tried node by node.
#include <gtest/gtest.h>

#include <string>

#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "bus/PowerModule.h"
#include "control/PanelBoardRig.h"
#include "control/PanelRig.h"
#include "files/ArchitectureFile.h"
#include "files/IniText.h"
#include "files/StartupFiles.h"
#include "params/ParamAccess.h"
#include "platform/sim/SimMounts.h"
#include "regulation/Detector.h"
#include "regulation/DetectorSubtype.h"
#include "regulation/Thermostat.h"
#include "services/UsbStick.h"

namespace architecture_file_test {
namespace {

// Both files sit in the Archs directory that SetUp creates. The switch file carries
// ConfigReadingEnable, and when it is 0 ReadArchitecture leaves the architecture file unread.
constexpr const char* kArch = "/mnt/mmc/Archs/1.ini";
constexpr const char* kSwitch = "/mnt/mmc/Archs/2.ini";
// Parameter numbers for Param and SetParam; kPowerLimit is the number just after 631, which the
// round-trip test also sets directly.
constexpr uint32_t kKoefProp = 628;
constexpr uint32_t kPowerLimit = 631 + 1;
constexpr uint32_t kMinDestTemp = 653;

// Counts every start position of piece, overlapping ones included, because each new search begins
// one past the last hit: "aaa" holds "aa" twice.
size_t Occurrences(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++n;
    }
    return n;
}

class ArchitectureFileTest : public panel_rig::PanelRig {
protected:
    // The panel must reach the rig's file system before any save or read, and the Archs directory
    // must exist. A failed ASSERT here skips the test body.
    void SetUp() override {
        PanelRig::SetUp();
        panel.Wiring().fileSystem = files.get();
        ASSERT_TRUE(files->MakeDirectories("/mnt/mmc/Archs"));
    }

    // Each new board takes the next index, boards.size(), plus the unique number that sections
    // match by UniqueNumber: 0x201 is written and read as 513, and 0x202 as 514.
    CPowerModule& PowerModule(uint32_t unique, uint8_t boardNumber) {
        CPowerModule& pm = AddPowerModule(static_cast<uint32_t>(boards.size()));
        pm.SetBoardUniqueNumber(unique);
        pm.SetBoardNumber(boardNumber);
        return pm;
    }
    // The thermostat is known by board number and heater number. boardUnique ties it to a power
    // module, which a one-board read goes by.
    CThermostat& Thermostat(uint8_t boardNumber, uint8_t heater, uint32_t boardUnique) {
        auto* thermostat = model_rig::Make<CThermostat>(TYPE_THERM, 1);
        thermostat->SetHeaterNumber(heater);
        thermostat->SetBoardNumber(boardNumber);
        thermostat->SetBoardUniqueNumber(boardUnique);
        chrom.AddThermostat(thermostat);
        return *thermostat;
    }
    // release() leaves the detector with chrom after AddDetector. The boardUnique argument becomes
    // the detector's own unique number, which its section's UniqueNumber line carries.
    CDetector& Detector(uint16_t subtype, uint32_t boardUnique) {
        CDetector* detector = CreateDetector(subtype).release();
        detector->SetUniqueNumber(boardUnique);
        chrom.AddDetector(detector);
        return *detector;
    }
    // Reads a parameter through the panel by the element's unique number and returns it as text,
    // so comparisons see the unit's own formatting, such as "42.0".
    std::string Param(CElement& element, uint32_t param) {
        std::string out;
        return GetParametr(panel, 0, element.GetUniqueNumber(), param, 0, out, 0);
    }
    void SetParam(CElement& element, uint32_t param, const std::string& value) {
        SetParametr(panel, 0, element.GetUniqueNumber(), param, 0, ParamValue::Text(value), 0);
    }
    void Write(const char* path, const std::string& text) { ASSERT_TRUE(files->ReplaceFile(path, text)); }
    std::string Read(const char* path) {
        std::string text;
        EXPECT_TRUE(ReadUnitFile(*files, path, text));
        return text;
    }
};

// With the switch at 0 the read fails without opening the architecture file. TransPower keeps 600
// though the file says 123, and no fopen error is printed.
TEST_F(ArchitectureFileTest, SwitchOffLeavesTheArchitectureUnread) {
    Write(kSwitch, "ConfigReadingEnable=0\n\n");
    Write(kArch, "[CHROM]\nTransPower=123\n\n");
    EXPECT_FALSE(ReadArchitecture(*files, chrom, panel, 0));
    EXPECT_EQ(chrom.GetTransPower(), 600);
    EXPECT_FALSE(console.Contains("fopen error"));
    EXPECT_EQ(panel.Settings().GetConfigReadingEnable(), 0);

    // The switch written back is one key line and an empty line.
    EXPECT_TRUE(SaveConfigReadingEnable(*files, panel));
    EXPECT_EQ(Read(kSwitch), "ConfigReadingEnable=0\n\n");
}

TEST_F(ArchitectureFileTest, MissingArchitectureFileIsSaid) {
    EXPECT_FALSE(ReadArchitecture(*files, chrom, panel, 0));
    EXPECT_TRUE(console.Contains("fopen error\n"));
}

// Saves, then appends a second [CHROM] section. The read takes its TransPower of 50 as written,
// with no range applied.
TEST_F(ArchitectureFileTest, InstrumentSettingsRoundTripAndTransPowerIsStoredUnchecked) {
    CThermostat& oven = Thermostat(0, 0, 0);
    SetParam(oven, 631, "500");
    SetParam(oven, kPowerLimit, "400");
    EXPECT_TRUE(SaveArchitecture(*files, panel));
    Write(kArch, Read(kArch) + "[CHROM]\nTransPower=50\nTempCalibration=9.5\nDataSaveEnable=1\n\n");
    ASSERT_TRUE(ReadArchitecture(*files, chrom, panel, 0));
    EXPECT_EQ(chrom.GetTransPower(), 50);
    EXPECT_EQ(chrom.GetDataSaveEnable(), 1);
    EXPECT_FLOAT_EQ(chrom.GetAmbientStore().GetTemperatureOffset(), 5.0f);
}

// Each power module is written as its own [POWERMODULE] section and read back by its unique
// number, so heater map entry 3 and fan 1 of each module return to that module's own values.
TEST_F(ArchitectureFileTest, TwoPowerModulesKeepTheirOwnHeaterMapsAndFans) {
    CPowerModule& first = PowerModule(0x201, 0);
    CPowerModule& second = PowerModule(0x202, 1);
    first.SetThermType(3, 2);
    first.SetThermNumber(3, 4);
    second.SetThermType(3, 5);
    second.SetThermNumber(3, 7);
    first.SetFanType(1, 4);
    second.SetFanType(1, 6);
    second.SetExtraData(1);
    ASSERT_TRUE(SaveArchitecture(*files, panel));
    const std::string text = Read(kArch);
    EXPECT_EQ(Occurrences(text, "[POWERMODULE]\n"), 2u);
    // Heater map entry 0 was never set and is written as 11. The tap table runs to TapConfig47 and
    // the fan table follows straight after it.
    EXPECT_NE(text.find("ThermType0=11\nThermNumber0="), std::string::npos);
    EXPECT_NE(text.find("TapConfig47=0\nFanConfig0="), std::string::npos);

    first.SetThermType(3, 11);
    second.SetThermType(3, 11);
    second.SetThermNumber(3, 1);
    first.SetFanType(1, 0);
    second.SetFanType(1, 0);
    second.SetExtraData(0);
    ASSERT_TRUE(ReadArchitecture(*files, chrom, panel, 0));
    EXPECT_EQ(first.GetThermType(3), 2);
    EXPECT_EQ(first.GetThermNumber(3), 4);
    EXPECT_EQ(second.GetThermType(3), 5);
    EXPECT_EQ(second.GetThermNumber(3), 7);
    EXPECT_EQ(first.GetFanType(1), 4);
    EXPECT_EQ(second.GetFanType(1), 6);
    EXPECT_EQ(first.GetExtraData(), 0);
    EXPECT_EQ(second.GetExtraData(), 1);
}

// A read for 0x202 skips [CHROM], so TransPower stays 600, and skips the 513 section, so the first
// module's fan 2 does not become 5. [FUNCREGMODULE] is still applied, though the regulator's
// unique is 0x401.
TEST_F(ArchitectureFileTest, OneBoardReadTakesOnlyItsOwnSectionsAndEveryFuncRegModule) {
    CPowerModule& first = PowerModule(0x201, 0);
    CPowerModule& second = PowerModule(0x202, 1);
    auto& regulator = panel_rig::AddBoard<CFuncRegulator>(boards, kBoardFuncRegulator, 0x401);
    regulator.SetBoardNumber(1);
    regulator.SetAtmPressure(100.0f);
    // PhysicalNumberWithBoard is board times 256 plus heater: onFirst is 0 * 256 + 2 = 2 and
    // onSecond is 1 * 256 + 2 = 258. Only onSecond belongs to the 0x202 board being read.
    CThermostat& onFirst = Thermostat(0, 2, 0x201);
    CThermostat& onSecond = Thermostat(1, 2, 0x202);
    Write(kArch,
          "[CHROM]\nTransPower=77\n\n"
          "[POWERMODULE]\nUniqueNumber=513\nFanConfig2=5\n\n"
          "[POWERMODULE]\nUniqueNumber=514\nFanConfig2=6\n\n"
          "[FUNCREGMODULE]\nBoardNumber=1\nCalibration=0.250\n\n"
          "[THERMOSTAT]\nPhysicalNumberWithBoard=2\nMinDestTemp=41\n\n"
          "[THERMOSTAT]\nPhysicalNumberWithBoard=258\nMinDestTemp=42\n\n");
    const std::string firstBefore = Param(onFirst, kMinDestTemp);
    ASSERT_TRUE(ReadArchitecture(*files, chrom, panel, 0x202));
    EXPECT_EQ(chrom.GetTransPower(), 600);
    EXPECT_EQ(first.GetFanType(2), 2);
    EXPECT_EQ(second.GetFanType(2), 6);
    EXPECT_EQ(Param(onFirst, kMinDestTemp), firstBefore);
    EXPECT_EQ(Param(onSecond, kMinDestTemp), "42.0");
    EXPECT_FLOAT_EQ(regulator.GetCalibration(), 0.25f);
}

// Field 0 switches its group and takes only 0 or 1. Field 1 keeps 2 but turns 3 into 0. While the
// group is off, its fields are left alone. Fields 0 to 5 follow field 0, field 10 follows field 6,
// and key 256 is not folded onto entry 0.
TEST_F(ArchitectureFileTest, TapConfigurationFollowsTheFirstFieldOfItsGroup) {
    CPowerModule& pm = PowerModule(0x201, 0);
    struct Case {
        const char* name;
        const char* keys;
        uint8_t entry;
        uint16_t expected;
    };
    const Case cases[] = {
        {"switch field above 1", "TapConfig0=5\n", 0, 0},
        {"switch field 1", "TapConfig0=1\n", 0, 1},
        {"second field in range", "TapConfig0=1\nTapConfig1=2\n", 1, 2},
        {"second field out of range", "TapConfig0=1\nTapConfig1=3\n", 1, 0},
        {"number field", "TapConfig6=1\nTapConfig10=4000\n", 10, 4000},
        {"group off keeps field 1", "TapConfig0=0\nTapConfig1=2\n", 1, 9},
        {"group off keeps field 5", "TapConfig0=0\nTapConfig5=3\n", 5, 9},
        {"past the table, not wrapped", "TapConfig256=0\n", 0, 9},
    };
    for (const Case& c : cases) {
        // All 48 entries are preset to 9 before each case, so an entry the read leaves alone shows
        // as 9.
        for (uint8_t entry = 0; entry < 48; ++entry) {
            pm.SetTapConfig(entry, 9);
        }
        // Each case replaces the whole file with one section for unique 513, the 0x201 module.
        Write(kArch, std::string("[POWERMODULE]\nUniqueNumber=513\n") + c.keys + "\n");
        ASSERT_TRUE(ReadArchitecture(*files, chrom, panel, 0)) << c.name;
        EXPECT_EQ(pm.GetTapConfig(c.entry), c.expected) << c.name;
    }
}

// Three regulators on board numbers 0, 0 and 1 get uniques 0x401 to 0x403, written as 1025 to
// 1027. Each gets a [FUNCREGULATOR] section, but only one [FUNCREGMODULE] section appears per
// board number.
TEST_F(ArchitectureFileTest, FuncRegModuleOncePerBoardNumberZeroAndOne) {
    const uint8_t numbers[] = {0, 0, 1};
    uint32_t unique = 0x401;
    for (uint8_t number : numbers) {
        panel_rig::AddBoard<CFuncRegulator>(boards, kBoardFuncRegulator, unique++).SetBoardNumber(number);
    }
    ASSERT_TRUE(SaveArchitecture(*files, panel));
    const std::string text = Read(kArch);
    EXPECT_EQ(Occurrences(text, "[FUNCREGULATOR]\n"), 3u);
    EXPECT_EQ(Occurrences(text, "[FUNCREGMODULE]\nBoardNumber=0\n"), 1u);
    EXPECT_EQ(Occurrences(text, "[FUNCREGMODULE]\nBoardNumber=1\n"), 1u);
    // Each follows the first board of its number.
    EXPECT_NE(text.find("UniqueNumber=1025\nBoardNumber=0\nCalibration=0.000\n\n[FUNCREGMODULE]\nBoardNumber=0"),
              std::string::npos);
    EXPECT_NE(text.find("UniqueNumber=1027\nBoardNumber=1\nCalibration=0.000\n\n[FUNCREGMODULE]\nBoardNumber=1"),
              std::string::npos);
}

TEST_F(ArchitectureFileTest, DetectorAndThermostatSections) {
    // The coefficients live in the power module's table, by the heater's kind in its map.
    PowerModule(0x201, 0).SetThermType(1, 1);
    // 0x7001 and 0x7002 are written as 28673 and 28674. The FID section goes on with PIDType and
    // the TCD section with Number.
    Detector(DET_FID, 0x7001);
    Detector(DET_TCD, 0x7002);
    CThermostat& oven = Thermostat(0, 1, 0);
    SetParam(oven, kKoefProp, "3");
    ASSERT_TRUE(SaveArchitecture(*files, panel));
    const std::string text = Read(kArch);
    EXPECT_NE(text.find("[DETECTOR]\nUniqueNumber=28673\nPIDType="), std::string::npos);
    EXPECT_NE(text.find("[DETECTOR]\nUniqueNumber=28674\nNumber="), std::string::npos);
    // Heater 1 on board 0 is written as 0 * 256 + 1 = 1, and the KPRO value 3 set through the
    // parameter appears in the file.
    EXPECT_NE(text.find("[THERMOSTAT]\nPhysicalNumberWithBoard=1\n"), std::string::npos);
    EXPECT_NE(text.find("KPRO=3"), std::string::npos);

    // The coefficients in the file are for people: the unit keeps its own.
    SetParam(oven, kKoefProp, "7");
    ASSERT_TRUE(ReadArchitecture(*files, chrom, panel, 0));
    EXPECT_EQ(Param(oven, kKoefProp), "7");
}

// The save is reported as failed, yet the file is still written, starting with an [ARCH] section
// whose Name is the file's own name.
TEST_F(ArchitectureFileTest, SaveOnACardWithAnErrorIsAFailure) {
    panel.Status().SetSDCardError();
    EXPECT_FALSE(SaveArchitecture(*files, panel));
    EXPECT_NE(Read(kArch).find("[ARCH]\nName=1.ini\n\n[CHROM]\n"), std::string::npos);
}

// The mount tries device nodes in a fixed order and prints a line for each one that fails. With
// the stick on /dev/sdb1, the first try fails and the second mounts /mnt/usb with result 0.
TEST_F(ArchitectureFileTest, UsbStickIsTriedNodeByNode) {
    platform::sim::SimMounts mounts(*files);
    console.Clear();
    mounts.SetUsbStickPresent(true);
    mounts.SetUsbStickDevice("/dev/sdb1");
    EXPECT_EQ(MountUSB(mounts), 0);
    EXPECT_EQ(console.Text(), "Cannot mount /dev/sda1\n");
    EXPECT_TRUE(mounts.IsMounted("/mnt/usb"));

    // With no stick all six nodes fail, the result is nonzero and nothing is mounted; the console
    // holds every failure in order.
    console.Clear();
    mounts.SetUsbStickPresent(false);
    EXPECT_NE(MountUSB(mounts), 0);
    EXPECT_FALSE(mounts.IsMounted("/mnt/usb"));
    EXPECT_EQ(console.Text(),
              "Cannot mount /dev/sda1\nCannot mount /dev/sdb1\nCannot mount /dev/sda\n"
              "Cannot mount /dev/sdb\nCannot mount /dev/sda4\nCannot mount /dev/sdb4\n");
}

}  // namespace
}  // namespace architecture_file_test
