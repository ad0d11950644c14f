// The unit's network settings and its settings file on the whole simulated unit: a PC's new address, a
// restart that keeps it, and the settings a USB stick brings at start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "SimUnitRig.h"
#include "link/ExtPanel.h"
#include "pcclient/PcClient.h"

namespace {

constexpr uint32_t kNewEth0 = 0xC0A8374D;  // 192.168.55.77
// The card's settings file as a unit path; the tests read it on the host through rig.DataPath,
// which puts it under the rig's data directory.
constexpr const char* kCardSettingsFile = "/mnt/mmc/SETTINGS/1.ini";

// Reads the whole file through its buffer; a file that is missing gives an empty string, so the
// checks below fail and print nothing.
std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string DebugTail(const std::string& text) { return text.size() > 4000 ? text.substr(text.size() - 4000) : text; }

}  // namespace

TEST(SettingsScenarioTest, APcsNewAddressChangesEth0ClosesTcpAndOutlivesARestart) {
    // Carried out of the first rig's block so the restarted unit's card can begin with what the
    // first run wrote.
    std::string settings;
    {
        simunit::SimUnitRig rig;
        ASSERT_TRUE(rig.Start());
        pcclient::StreamClient pc = rig.ConnectTcpPc(120);
        ASSERT_TRUE(pc.Connected());
        int number = 0;
        {
            // The computer number is read with the main mutex held; the block ends the lock before
            // the PC sends, so the unit can run again.
            const auto model = rig.TakeModel();
            ASSERT_TRUE(model.owns_lock());
            number = rig.Unit().chrom.GetCompNumber();
        }
        ASSERT_TRUE(pc.SendEntries({{"C", number, "IPAddr=", 's', {"192.168.55.77"}}}));
        // The reading thread takes a new client into its wait only when its current wait ends (a second).
        platform::sim::SimNetwork& network = rig.Platform().SimulatedNetwork();
        // Each step reads away what the unit sends the PC while the new address takes effect.
        rig.SetStepHook([&] { pc.Drain(); });
        // Both must hold: eth0 carries the new address and link socket 0 is no longer connected,
        // checked once a second with the model held, for at most 120 s of unit time.
        const bool changed = rig.RunUntil(
            [&] { return network.GetInterface("eth0").address == kNewEth0 && rig.Unit().link.IsSocketConnected(0) == 0; },
            120);
        // Cleared here so no later step calls into pc through the hook.
        rig.SetStepHook({});
        EXPECT_TRUE(changed) << DebugTail(rig.TakeConsole());
        EXPECT_TRUE(std::filesystem::exists(rig.DataPath("/mnt/mmc/SETTINGS/dhcp.cf")));
        settings = ReadHostFile(rig.DataPath(kCardSettingsFile));
        EXPECT_NE(settings.find("\nIPAddress=192.168.55.77\n"), std::string::npos) << settings;
        EXPECT_EQ(rig.Stop(), 0);
    }
    // A new rig with its own data directory; beforeRun writes the saved settings onto that card
    // before the routine starts.
    simunit::SimUnitRig restarted(simunit::SimUnitOptions{{}, true, [&](platform::sim::SimPlatform& platform) {
        platform.GetFiles().MakeDirectories("/mnt/mmc/SETTINGS");
        platform.GetFiles().ReplaceFile(kCardSettingsFile, settings);
    }});
    ASSERT_TRUE(restarted.Start());
    ASSERT_TRUE(restarted.DriveUntil("Создание меню...", 60));
    EXPECT_EQ(restarted.Platform().SimulatedNetwork().GetInterface("eth0").address, kNewEth0);
    EXPECT_EQ(restarted.Stop(), 0);
}

TEST(SettingsScenarioTest, AStickSettingsFileBecomesTheCardsAtStartUp) {
    // The stick's file gives Language twice, as a path that leaves the folder and as a file that
    // is not there.
    simunit::SimUnitRig rig(simunit::SimUnitOptions{{"--usb-stick"}, true, [](platform::sim::SimPlatform& platform) {
        platform.GetFiles().MakeDirectories("/mnt/usb/SETTINGS");
        platform.GetFiles().ReplaceFile("/mnt/usb/SETTINGS/1.ini",
                                        "[COMMON]\nSoundKeyboard=1\nUSBIPAddress=192.168.9.1\nLanguage=../x\n"
                                        "Language=nothere.ini\n");
    }});
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.DriveUntil("Чтение настроек usb флешки...", 120));
    // The card's file may come after the console line, so this waits up to 10 s for it.
    EXPECT_TRUE(rig.RunUntil([&] { return std::filesystem::exists(rig.DataPath(kCardSettingsFile)); }, 10));
    const std::string card = ReadHostFile(rig.DataPath(kCardSettingsFile));
    EXPECT_NE(card.find("\nSoundKeyboard=1\n"), std::string::npos) << card;
    EXPECT_NE(card.find("\nUSBIPAddress=192.168.9.1\n"), std::string::npos) << card;
    // Neither Language from the stick is kept; the card ends up with rus.ini.
    EXPECT_NE(card.find("\nLanguage=rus.ini\n"), std::string::npos) << card;
    {
        const auto model = rig.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        EXPECT_EQ(rig.Unit().panel.Settings().GetLanguageFile(), "rus.ini");
    }
    EXPECT_EQ(rig.Stop(), 0);
}
