// The settings file and the DHCP configuration: their exact text, what each key applies when read, and a
// file written and read back.
#include "files/SettingsFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bus/ExtSignals.h"
#include "control/PanelRig.h"
#include "model/LangStrings.h"
#include "files/MethodFiles.h"
#include "files/StartupFiles.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "params/ParamAccess.h"
#include "platform/FileSystem.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimNetwork.h"
#include "platform/sim/SimSignalsBoard.h"
#include "platform/sim/SimSystemClock.h"
#include "platform/sim/SteppingClock.h"
#include "files/UnitSaves.h"

namespace {

// Unique number of the chromatograph; Get uses it to address the chromatograph's own parameters.
constexpr uint32_t kSettingsChrom = 900;
// The settings file as saved on the card; ReadSettings with source 0 reads it.
constexpr const char* kCardSettings = "/mnt/mmc/SETTINGS/1.ini";
// The settings file on the stick; ReadCommon writes here and reads with source 1.
constexpr const char* kStickSettings = "/mnt/usb/SETTINGS/1.ini";

class SettingsFileTest : public ::testing::Test {
protected:
    // Every unit path is mapped under a fresh temporary root, so the test never touches the real
    // card or stick.
    void SetUp() override {
        char tmpl[] = "/tmp/settings-file-XXXXXX";
        root = ::mkdtemp(tmpl);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        board = std::make_unique<platform::sim::SimSignalsBoard>(ticks, *files, 1704067200);
        signals = std::make_unique<CExtSignals>(*board, systemClock);
        signals->SetPauseClock(pauses, stop);
        chrom.SetUniqueNumber(kSettingsChrom);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().network = &network;
        panel.Wiring().fileSystem = files.get();
        panel.Wiring().extSignals = signals.get();
        panel.Wiring().panelQueue = &messages;
        // This gateway is the one the written file must show as DefaultGateway=192.168.55.254.
        panel.SetDefaultGateway("192.168.55.254", 0);
        // Language files without strings: loading one leaves the process's texts as they are.
        Write("/root/Langs/rus.ini", "[LANGUAGE]\nName=Russian\n");
        Write("/root/Langs/eng.ini", "[LANGUAGE]\nName=English\n");
        Write("/mnt/mmc/Methods/3", "[METHOD]\nName=Three\n");
        Write("/mnt/mmc/Methods/4", "[METHOD]\nName=Four\n");
        // Rescanning after methods 3 and 4 exist lets method keys in a settings file resolve file
        // names to method names, so "3" becomes "Three".
        RescanMethodIndex(panel.GetMethodIndex(), *files);  // as the start-up reads the card
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void Write(const std::string& unitPath, const std::string& text) {
        // Creates every directory up to the last slash first, so the file can be written on a
        // fresh root.
        ASSERT_TRUE(files->MakeDirectories(unitPath.substr(0, unitPath.rfind('/'))));
        ASSERT_TRUE(files->ReplaceFile(unitPath, text));
    }
    // Reads the host file under the temporary root directly, bypassing the file-system wrapper, to
    // see the exact bytes written.
    std::string Read(const std::string& unitPath) const {
        std::ifstream in(root + unitPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Puts the given lines under a [COMMON] header in the stick file and returns what ReadSettings
    // reports for source 1.
    bool ReadCommon(const std::string& lines) {
        Write(kStickSettings, "[COMMON]\n" + lines);
        return ReadSettings(*files, panel, 1);
    }
    // Reads a parameter of the chromatograph in the work slot as text, the same form the settings
    // file holds.
    std::string Get(uint32_t param, uint32_t sub = 0) {
        std::string out;
        return GetParametr(panel, METHOD_SLOT_WORK, kSettingsChrom, param, sub, out, 0);
    }

    platform::sim::CaptureConsole console;
    platform::sim::ManualClock ticks{1000000};
    platform::sim::SimSystemClock systemClock{ticks};
    platform::sim::SteppingClock pauses;
    platform::StopToken stop;
    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
    std::unique_ptr<platform::sim::SimSignalsBoard> board;
    std::unique_ptr<CExtSignals> signals;
    platform::sim::SimNetwork network;
    PanelQueue messages;
    CChromatograph chrom;
    CPanel panel;
};

TEST_F(SettingsFileTest, DhcpConfigurationFollowsUsb0) {
    network.SetAddress("usb0", 0xC0A80701);  // 192.168.7.1
    ASSERT_TRUE(WriteDhcpConfig(panel));
    EXPECT_EQ(Read("/mnt/mmc/SETTINGS/dhcp.cf"),
              "\n start\t 192.168.7.20\n end\t 192.168.7.254\n interface\t usb0\n option subnet\t 255.255.255.0\n\n");
    // Without an address to read the network is 192.168.0.
    CPanel unwired;
    // This panel has a file system but no network, so no address can be read for usb0.
    unwired.Wiring().fileSystem = files.get();
    ASSERT_TRUE(WriteDhcpConfig(unwired));
    EXPECT_NE(Read("/mnt/mmc/SETTINGS/dhcp.cf").find(" start\t 192.168.0.20\n end\t 192.168.0.254\n"),
              std::string::npos);
    // A card that reported an error publishes the write as failed.
    panel.Status().SetSDCardError();
    // Once the card has reported an error, the write is reported as failed.
    EXPECT_FALSE(WriteDhcpConfig(panel));
}

// Twenty lines: [SETTINGS], Name and a blank line, then [COMMON], fifteen keys and a closing blank
// line.
TEST_F(SettingsFileTest, TheWrittenFileHasItsTwentyLinesAndOnlyItsOwnerReadsIt) {
    chrom.SetWorkMode(1);
    // The method is stored by its name, but the file holds its file name: "Four" is written as
    // AutoLoadMethodName=4.
    chrom.SetAutoLoadMethodName("Four");
    ASSERT_TRUE(SaveSettings(panel));
    const std::string expected =
        "[SETTINGS]\nName=1.ini\n\n[COMMON]\nWorkMode=1\nTimeFailureWait=" + Get(55) +
        "\nAutoLoadMethodName=4\nBlowingMethodName=" + GetLangString(123, 0) +
        "\nSoundKeyboard=" + Get(63) + "\nSoundStageReady=" + Get(64) + "\nSoundAtPowerOn=" + Get(77) +
        "\nSoundStopAnalysis=" + Get(114) +
        "\nIPAddress=192.168.55.99\nIPMask=255.255.255.0\nUSBIPAddress=192.168.10.5\nUSBIPMask=255.255.255.0"
        "\nDefaultGateway=192.168.55.254\nLanguage=rus.ini\nMethodLoadMode=" + Get(115) + "\n\n";
    EXPECT_EQ(Read(kCardSettings), expected);
    struct stat st {};
    ASSERT_EQ(::stat((root + kCardSettings).c_str(), &st), 0);
    // Mode 0600 leaves read and write to the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The DHCP configuration keeps the mode of the other files.
    ASSERT_TRUE(WriteDhcpConfig(panel));
    ASSERT_EQ(::stat((root + "/mnt/mmc/SETTINGS/dhcp.cf").c_str(), &st), 0);
    // 0044 masks the group and other read bits; at least one of them must be set on the DHCP file.
    EXPECT_NE(st.st_mode & 0044, 0u);

    CPanel unwired;
    unwired.Wiring().fileSystem = files.get();
    // Without a chromatograph wired there is nothing to save, so SaveSettings fails and logs why.
    EXPECT_FALSE(SaveSettings(unwired));
    EXPECT_TRUE(console.Contains("Config don't saved: Data empty"));
}

TEST_F(SettingsFileTest, ByteKeysComeAsTheirByteAndTextKeysAsText) {
    // WorkMode, SoundKeyboard and MethodLoadMode go in as bytes, while TimeFailureWait comes back
    // as the text "30".
    ASSERT_TRUE(ReadCommon("WorkMode=1\nTimeFailureWait=30\nSoundKeyboard=1\nMethodLoadMode=2\n"));
    EXPECT_EQ(chrom.GetWorkMode(), 1);
    EXPECT_EQ(Get(55), "30");
    EXPECT_EQ(Get(63), "1");
    EXPECT_EQ(panel.Connections().GetMethodLoadMode(), 2);
    // SoundKeyboard=256 reads back as "0": as a byte, 256 wraps to 0. WorkMode=0 shows that a
    // second read overrides the first.
    ASSERT_TRUE(ReadCommon("WorkMode=0\nSoundKeyboard=256\n"));
    EXPECT_EQ(chrom.GetWorkMode(), 0);
    EXPECT_EQ(Get(63), "0");
}

TEST_F(SettingsFileTest, OnlyKeysUnderCommonApply) {
    // Keys before any header, under [SETTINGS] and under [OTHER] are all ignored, yet the read
    // itself still succeeds.
    Write(kStickSettings, "WorkMode=1\n[SETTINGS]\nName=1.ini\nWorkMode=1\nLanguage=eng.ini\n[OTHER]\nWorkMode=1\n");
    EXPECT_TRUE(ReadSettings(*files, panel, 1));
    EXPECT_EQ(chrom.GetWorkMode(), 0);
    EXPECT_EQ(panel.Settings().GetLanguageFile(), "rus.ini");
    // Nothing has been saved to the card in this test, so reading from it fails.
    EXPECT_FALSE(ReadSettings(*files, panel, 0));  // no file on the card
}

TEST_F(SettingsFileTest, MethodAndLanguageKeysNameListedFilesOnly) {
    struct Case {
        const char* value;
        const char* autoLoad;
    };
    // The cases run in order and each starts from the previous result: "3" sets Three, then an
    // unlisted number, a path, an empty value and non-ASCII text keep Three, and finally "4"
    // switches to Four.
    const Case cases[] = {
        {"3", "Three"}, {"5", "Three"}, {"../Methods/4", "Three"}, {"", "Three"}, {"Нет", "Three"}, {"4", "Four"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ReadCommon(std::string("AutoLoadMethodName=") + c.value + "\nBlowingMethodName=" + c.value + "\n"));
        EXPECT_EQ(chrom.GetAutoLoadMethodName(), c.autoLoad) << c.value;
        EXPECT_EQ(chrom.GetBlowingMethodName(), c.autoLoad) << c.value;
    }
    // A relative path, an absolute path, a language file that is not there and an empty value all
    // keep rus.ini.
    for (const char* kept : {"../x", "/root/Langs/eng.ini", "ger.ini", ""}) {
        ASSERT_TRUE(ReadCommon(std::string("Language=") + kept + "\n"));
        EXPECT_EQ(panel.Settings().GetLanguageFile(), "rus.ini") << kept;
    }
    ASSERT_TRUE(ReadCommon("Language=eng.ini\n"));
    EXPECT_EQ(panel.Settings().GetLanguageFile(), "eng.ini");
}

// A stick's file is read (and its languages looked up) where the card may be waited on; what was read is then
// applied without any file, so the card may be gone by then.
TEST_F(SettingsFileTest, AFileReadOffTheLockAppliesWithoutTouchingTheCard) {
    // listed holds only the Language values that name an existing language file, in file order;
    // taken is the language applied, which is the last one listed, or the previous one when none
    // is listed.
    const struct {
        const char* languages;
        std::vector<std::string> listed;
        const char* taken;
    } cases[] = {
        {"Language=eng.ini\n", {"eng.ini"}, "eng.ini"},
        {"Language=../x\nLanguage=ger.ini\nLanguage=/root/Langs/eng.ini\n", {}, "rus.ini"},
        {"Language=eng.ini\nLanguage=ger.ini\nLanguage=rus.ini\n", {"eng.ini", "rus.ini"}, "rus.ini"},
        {"[OTHER]\nWorkMode=0\nLanguage=eng.ini\n", {}, "rus.ini"},
    };
    for (const auto& c : cases) {
        // Language and work mode are reset for each case, so every case starts from rus.ini and
        // work mode 0.
        panel.Settings().SetLanguageFile("rus.ini");
        chrom.SetWorkMode(0);
        // WorkMode=1 always comes first under [COMMON]; in the last case the [OTHER] section after
        // it must neither undo it nor supply a language.
        Write(kStickSettings, std::string("[COMMON]\nWorkMode=1\n") + c.languages);
        SettingsFileRead read;
        ASSERT_TRUE(ReadSettingsOffLock(*files, kStickSettings, read)) << c.languages;
        EXPECT_EQ(read.languages, c.listed) << c.languages;
        // Hiding the directory that holds the language files proves that applying what was read
        // opens no file.
        std::filesystem::rename(root + "/root", root + "/gone");
        ApplySettingsRead(panel, read);
        std::filesystem::rename(root + "/gone", root + "/root");
        EXPECT_EQ(panel.Settings().GetLanguageFile(), c.taken) << c.languages;
        EXPECT_EQ(chrom.GetWorkMode(), 1) << c.languages;
    }
    // With the stick file gone, the read reports failure.
    std::filesystem::remove(root + kStickSettings);
    SettingsFileRead none;
    EXPECT_FALSE(ReadSettingsOffLock(*files, kStickSettings, none));
}

TEST_F(SettingsFileTest, NetworkKeysApplyDirectlyWithoutNoticesOrFiles) {
    // Both queues are emptied first, so the later emptiness check sees only what the settings read
    // produced.
    panel_rig::Drain(panel);
    panel_rig::DrainMessages(messages);
    ASSERT_TRUE(ReadCommon("IPAddress=192.168.56.10\nIPMask=255.255.0.0\nUSBIPAddress=192.168.7.1\n"
                           "USBIPMask=255.255.255.0\nDefaultGateway=192.168.56.1\n"));
    EXPECT_EQ(Get(75, 0), "192.168.56.10");
    EXPECT_EQ(Get(75, 1), "255.255.0.0");
    EXPECT_EQ(Get(75, 2), "192.168.7.1");
    EXPECT_EQ(panel.Addresses().GetGateway(), "192.168.56.1");
    // The new eth0 address sets the reconnect flag.
    EXPECT_EQ(panel.Addresses().IsEtherReConnect(), 1);
    // The eth0 address re-applied the gateway kept then, without event 1433 or 1434.
    EXPECT_TRUE(panel_rig::DrainMessages(messages).empty());
    // Applying network keys writes neither the settings file nor the DHCP configuration.
    EXPECT_FALSE(std::filesystem::exists(root + kCardSettings));
    EXPECT_FALSE(std::filesystem::exists(root + "/mnt/mmc/SETTINGS/dhcp.cf"));

    // Clearing the flag shows that the rejected values below do not set it again.
    panel.Addresses().ClearEtherReConnect();
    ASSERT_TRUE(ReadCommon("IPAddress=0.0.0.0\nIPMask=255.0.255.0\nUSBIPAddress=192.168.7\n"
                           "DefaultGateway=gateway\n"));
    EXPECT_EQ(Get(75, 0), "192.168.56.10");
    EXPECT_EQ(Get(75, 1), "255.255.0.0");
    EXPECT_EQ(panel.Addresses().GetGateway(), "192.168.56.1");
    EXPECT_EQ(panel.Addresses().IsEtherReConnect(), 0);
}

TEST_F(SettingsFileTest, WrittenAndReadBackRestoresEveryKey) {
    // SerialNumber and ServiceCode are read along with the fifteen common keys.
    ASSERT_TRUE(ReadCommon("WorkMode=1\nTimeFailureWait=45\nAutoLoadMethodName=3\nBlowingMethodName=4\n"
                           "SoundKeyboard=1\nSoundStageReady=1\nSoundAtPowerOn=1\nSoundStopAnalysis=1\n"
                           "IPAddress=192.168.56.10\nIPMask=255.255.0.0\nUSBIPAddress=192.168.7.1\n"
                           "USBIPMask=255.255.255.128\nDefaultGateway=192.168.56.1\nLanguage=eng.ini\n"
                           "MethodLoadMode=1\nSerialNumber=SN-42\nServiceCode=13579\n"));
    // Captured before saving, so the text rebuilt after the restart can be compared with it.
    const std::string before = SettingsFileText(chrom, panel);
    ASSERT_TRUE(SaveSettings(panel));
    // The serial number reaches the signals board but is not written to the card; the service code
    // is written.
    EXPECT_EQ(Read(kCardSettings).find("SerialNumber"), std::string::npos);
    EXPECT_NE(Read(kCardSettings).find("\nServiceCode=13579\n"), std::string::npos);
    EXPECT_EQ(signals->GetSerialNumber().substr(0, 5), "SN-42");

    // A new chromatograph with the same unique number and a panel on another network stand in for
    // a restart that reads only the card.
    CChromatograph fresh;
    fresh.SetUniqueNumber(kSettingsChrom);
    platform::sim::SimNetwork otherNetwork;
    CPanel restarted;
    restarted.Wiring().chrom = &fresh;
    restarted.Wiring().network = &otherNetwork;
    restarted.Wiring().fileSystem = files.get();
    RescanMethodIndex(restarted.GetMethodIndex(), *files);
    ASSERT_TRUE(ReadSettings(*files, restarted, 0));
    EXPECT_EQ(SettingsFileText(fresh, restarted), before);
    // The rescanned index turns the stored file names 3 and 4 back into their method names.
    EXPECT_EQ(fresh.GetAutoLoadMethodName(), "Three");
    EXPECT_EQ(fresh.GetBlowingMethodName(), "Four");
    EXPECT_EQ(restarted.Settings().GetServiceCode(), "13579");
}

// The service code: the built-in one is not written; only a text of 1 to 10 digits replaces it.
TEST_F(SettingsFileTest, ServiceCodeIsWrittenOnlyWhenChangedAndTakesDigitsOnly) {
    EXPECT_EQ(SettingsFileText(chrom, panel).find("ServiceCode"), std::string::npos);
    const struct {
        const char* value;
        const char* kept;
    } cases[] = {
        {"70281", "70281"}, {"4", "4"},           {"0123456789", "0123456789"}, {"", "0123456789"},
        {"12a45", "0123456789"}, {"01234567890", "0123456789"}, {"-1234", "0123456789"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ReadCommon(std::string("ServiceCode=") + c.value + "\n"));
        EXPECT_EQ(panel.Settings().GetServiceCode(), c.kept) << c.value;
    }
    // Setting the built-in code again drops the key from the written text.
    ASSERT_TRUE(ReadCommon("ServiceCode=70281\n"));
    EXPECT_EQ(SettingsFileText(chrom, panel).find("ServiceCode"), std::string::npos);
}

}  // namespace
