// The chromatograph's rows around the model: the clock chip, the network interfaces with the files they
// write, the serial number and the front panel's password lock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bus/ExtSignals.h"
#include "control/PanelRig.h"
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

namespace chromatograph_access_params_test {

namespace {

constexpr uint32_t kChromNumber = 900;
constexpr uint32_t kDate = 56;
constexpr uint32_t kTime = 57;
constexpr uint32_t kSleepMode = 58;
constexpr uint32_t kWakeUpTime = 59;
constexpr uint32_t kVerifyAccess = 65;
constexpr uint32_t kPassword = 66;
constexpr uint32_t kPasswordEntry = 67;
constexpr uint32_t kSerialNumber = 72;
constexpr uint32_t kIPAddr = 75;
constexpr uint32_t kMac = 76;
constexpr uint32_t kUsbMac = 78;
constexpr uint32_t kClearUserHash = 88;
constexpr uint32_t kPowerOnMode = 91;
constexpr uint32_t kGateway = 94;
constexpr uint16_t kPc = 1;
constexpr uint16_t kFrontPanel = 0;

class ChromatographAccessParamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array; every
        // file the panel writes lands under the directory it returns.
        char tmpl[] = "/tmp/access-params-XXXXXX";
        root = ::mkdtemp(tmpl);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        // The board runs on the manual tick clock and the directory file system, and the tests
        // read its RTC registers and EEPROM words back through it.
        board = std::make_unique<platform::sim::SimSignalsBoard>(ticks, *files, 1704067200);
        signals = std::make_unique<CExtSignals>(*board, systemClock);
        // Every pause the signals request goes to the stepping clock, which records its length;
        // the threaded password test compares that record.
        signals->SetPauseClock(pauses, stop);
        // The unique number is set before the wiring so that every Set and Get, which address the
        // chromatograph by kChromNumber, reach this element.
        chrom.SetUniqueNumber(kChromNumber);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().network = &network;
        panel.Wiring().fileSystem = files.get();
        panel.Wiring().extSignals = signals.get();
        panel.Wiring().panelQueue = &messages;
        // The gateway and the eth0 address seeded here are the "unchanged" values that the address
        // and gateway tests write back and expect to be ignored.
        panel.SetDefaultGateway("192.168.55.254", 0);
        panel.SetInterfaceAddress("eth0", "192.168.55.99", 0);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void Set(uint32_t param, uint32_t sub, const ParamValue& value, uint16_t source = kPc) {
        // Every write goes through the work method slot; only the source differs between callers.
        SetParametr(panel, METHOD_SLOT_WORK, kChromNumber, param, sub, value, source);
    }
    void SetText(uint32_t param, const std::string& text, uint16_t source = kPc) {
        Set(param, 0, ParamValue::Text(text), source);
    }
    void SetByte(uint32_t param, uint8_t byte, uint16_t source = kFrontPanel) {
        Set(param, 0, ParamValue::Byte(byte), source);
    }
    std::string Get(uint32_t param, uint32_t sub = 0) {
        // out starts as "stale" so that a row which never fills in its answer cannot pass for an
        // empty or zero reading.
        std::string out = "stale";
        return GetParametr(panel, METHOD_SLOT_WORK, kChromNumber, param, sub, out, kPc);
    }
    // Paths are taken relative to the temporary root, so "/mnt/mmc/SETTINGS/1.ini" means the file
    // under the test's own directory.
    bool Exists(const std::string& unitPath) const { return std::filesystem::exists(root + unitPath); }
    std::string Read(const std::string& unitPath) const {
        std::ifstream in(root + unitPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Empties both queues and removes /mnt, so later Exists checks and notice checks see only what
    // the following writes produce.
    void ClearQueues() {
        panel_rig::Drain(panel);
        panel_rig::DrainMessages(messages);
        std::filesystem::remove_all(root + "/mnt");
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

TEST_F(ChromatographAccessParamsTest, AnUnchangedOrRefusedAddressWritesAndQueuesNothing) {
    ClearQueues();
    struct Case {
        uint32_t sub;
        const char* text;
    };
    // Each case is either the address eth0 already holds or text the row refuses: a leading-zero
    // octet, three octets, an empty string, a trailing newline, sub-index 4, and the listed
    // sub-index 2 and 1 values.
    const Case cases[] = {
        {0, "192.168.55.99"}, {2, "0.0.0.0"}, {0, "192.168.055.1"}, {0, "10.0.0"}, {1, "255.0.255.0"},
        {0, ""}, {4, "10.0.0.1"}, {0, "10.0.0.1\n"},
    };
    for (const Case& c : cases) {
        Set(kIPAddr, c.sub, ParamValue::Text(c.text));
        // A refused or unchanged address must not save the settings file or the DHCP
        // configuration.
        EXPECT_FALSE(Exists("/mnt/mmc/SETTINGS/1.ini")) << c.sub << " " << c.text;
        EXPECT_FALSE(Exists("/mnt/mmc/SETTINGS/dhcp.cf")) << c.sub << " " << c.text;
        // No notice 1420 may be queued and no reconnect may be requested for any of these cases.
        EXPECT_FALSE(panel_rig::Has(panel_rig::Drain(panel), TYPE_NULL, 0, 1420, 1)) << c.sub << " " << c.text;
        EXPECT_EQ(panel.Addresses().IsEtherReConnect(), 0) << c.sub << " " << c.text;
    }
    // After all the refused cases, eth0 still reads the address SetUp gave it.
    EXPECT_EQ(Get(kIPAddr, 0), "192.168.55.99");
}

TEST_F(ChromatographAccessParamsTest, AChangedAddressIsAppliedSavedAndAnnounced) {
    ClearQueues();
    Set(kIPAddr, 3, ParamValue::Text("0.0.0.0"));
    EXPECT_EQ(network.GetInterface("usb0").mask, 0u);
    EXPECT_EQ(panel.Addresses().IsEtherReConnect(), 1);
    // An applied change saves both files, queues notice 1420 with sub-index 1, and leaves command
    // result 1.
    EXPECT_TRUE(Exists("/mnt/mmc/SETTINGS/1.ini"));
    EXPECT_TRUE(Exists("/mnt/mmc/SETTINGS/dhcp.cf"));
    EXPECT_TRUE(panel_rig::Has(panel_rig::Drain(panel), TYPE_NULL, 0, 1420, 1));
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    // usb0 leaves the default route alone.
    EXPECT_TRUE(panel_rig::DrainMessages(messages).empty());

    // A new eth0 address rebuilds the default route through the kept gateway, and says how that went.
    Set(kIPAddr, 0, ParamValue::Text("192.168.55.42"));
    EXPECT_EQ(Get(kIPAddr, 0), "192.168.55.42");
    const auto events = panel_rig::DrainMessages(messages);
    ASSERT_EQ(events.size(), 1u);
    // Either code is accepted because the outcome of the route rebuild depends on the simulated
    // network; exactly one message must be queued.
    EXPECT_TRUE(events[0].code == 1433 || events[0].code == 1434);
    // Sub-index 5 reads the same gateway the panel's address store holds.
    EXPECT_EQ(Get(kIPAddr, 5), panel.Addresses().GetGateway());

    // A DHCP configuration that cannot be written is announced as not saved, though the settings are.
    std::filesystem::remove(root + "/mnt/mmc/SETTINGS/dhcp.cf");
    // A directory at the file's path makes the DHCP write fail while 1.ini can still be written,
    // so the notice carries 0 and the command result is 0.
    std::filesystem::create_directories(root + "/mnt/mmc/SETTINGS/dhcp.cf");
    Set(kIPAddr, 2, ParamValue::Text("192.168.8.1"));
    EXPECT_TRUE(panel_rig::Has(panel_rig::Drain(panel), TYPE_NULL, 0, 1420, 0));
    EXPECT_EQ(panel.Status().GetCommandResult(), 0);
    // The directory is removed so that the next failure comes only from write protection.
    std::filesystem::remove_all(root + "/mnt/mmc/SETTINGS/dhcp.cf");

    // A settings file that cannot be written is announced as not saved.
    files->SetWriteProtected(true);
    Set(kIPAddr, 2, ParamValue::Text("192.168.7.1"));
    // Under write protection the new address is still applied and reads back; only the saving
    // fails, and the notice and the result report 0.
    EXPECT_EQ(Get(kIPAddr, 2), "192.168.7.1");
    EXPECT_TRUE(panel_rig::Has(panel_rig::Drain(panel), TYPE_NULL, 0, 1420, 0));
    EXPECT_EQ(panel.Status().GetCommandResult(), 0);
}

TEST_F(ChromatographAccessParamsTest, GatewayAndHardwareAddresses) {
    panel_rig::DrainMessages(messages);
    SetText(kGateway, "192.168.55.254");  // unchanged: no route work, no event
    EXPECT_TRUE(panel_rig::DrainMessages(messages).empty());
    // A malformed gateway is refused before any route work, so no message is queued.
    SetText(kGateway, "192.168.55.1x");
    EXPECT_TRUE(panel_rig::DrainMessages(messages).empty());
    SetText(kGateway, "192.168.55.1");
    EXPECT_EQ(Get(kGateway), "192.168.55.1");
    const auto events = panel_rig::DrainMessages(messages);
    ASSERT_EQ(events.size(), 1u);
    // Only a real change rebuilds the route, and it queues exactly one message, code 1433.
    EXPECT_EQ(events[0].code, 1433u);
    // The MAC rows read the simulated interfaces; usb0's address differs from eth0's in its first
    // and last bytes.
    EXPECT_EQ(Get(kMac), "001A:2B3C:4D5E");
    EXPECT_EQ(Get(kUsbMac), "021A:2B3C:4D5F");
}

TEST_F(ChromatographAccessParamsTest, ClockRowsSetTheChipAndReadBack) {
    SetText(kDate, "31/02/09");
    // Day 31 is held to the month's last day, and the RTC day register then holds 28 in BCD, 0x28.
    EXPECT_EQ(Get(kDate), "28/02/09");
    EXPECT_EQ(board->RtcRegister(CExtSignals::kRtcDay), 0x28);
    SetText(kTime, "7:05");
    // A single-digit hour is accepted and reads back zero-padded; the hours register holds 0x07 in
    // BCD.
    EXPECT_EQ(Get(kTime), "07:05");
    EXPECT_EQ(board->RtcRegister(CExtSignals::kRtcHours), 0x07);
    SetText(kWakeUpTime, "6:30");
    EXPECT_EQ(Get(kWakeUpTime), "06:30");

    SetByte(kSleepMode, 5);
    // Any nonzero byte switches sleep mode on and reads back as 1; 0 switches it off.
    EXPECT_EQ(Get(kSleepMode), "1");
    SetByte(kSleepMode, 0);
    EXPECT_EQ(Get(kSleepMode), "0");
    // A PC sends the decimal text: "0" switches the alarm off, "1" on.
    SetText(kSleepMode, "1");
    EXPECT_EQ(Get(kSleepMode), "1");
    SetText(kSleepMode, "0");
    EXPECT_EQ(Get(kSleepMode), "0");

    SetByte(kPowerOnMode, 2);
    EXPECT_EQ(Get(kPowerOnMode), "2");
    // Power-on mode 2 puts 0x80 into the alarm-1 hours register.
    EXPECT_EQ(board->RtcRegister(CExtSignals::kRtcAlarm1Hours), 0x80);  // alarm every second
    SetByte(kPowerOnMode, 3);
    // Mode 3 is refused and the row keeps 2.
    EXPECT_EQ(Get(kPowerOnMode), "2");
    SetByte(kPowerOnMode, 0);
    EXPECT_EQ(Get(kPowerOnMode), "0");
    // Setting power-on mode 0 also leaves sleep mode reading 0.
    EXPECT_EQ(Get(kSleepMode), "0");
}

TEST_F(ChromatographAccessParamsTest, SerialNumberIsCleanedAndCut) {
    SetText(kSerialNumber, "AB123");
    // The serial is packed two characters to a word, with the first character in the high byte:
    // "AB" becomes 0x4142, "12" becomes 0x3132, and the odd "3" becomes 0x3300 with a zero low
    // byte. Word 3 stays 0.
    EXPECT_EQ(board->EepromWord(0), 0x4142);
    EXPECT_EQ(board->EepromWord(1), 0x3132);
    EXPECT_EQ(board->EepromWord(2), 0x3300);
    EXPECT_EQ(board->EepromWord(3), 0);
    EXPECT_EQ(Get(kSerialNumber), "AB123");
    SetText(kSerialNumber, "A\nB\tCDEFGHIJK");
    // Each control byte becomes a space and the result is cut to 8 characters, so
    // "A\nB\tCDEFGHIJK" is stored as "A B CDEF".
    EXPECT_EQ(Get(kSerialNumber), "A B CDEF");

    // Word 27 is set nonzero first, so the clear row is seen to zero it; the row itself then reads
    // 0.
    signals->WriteEepromWord(27, 1);
    SetText(kClearUserHash, "1");
    EXPECT_EQ(board->EepromWord(27), 0);
    EXPECT_EQ(Get(kClearUserHash), "0");
}

TEST_F(ChromatographAccessParamsTest, PasswordLocksStoresAndChecks) {
    panel.Settings().SetAccessFlag(0);
    panel.Settings().SetFullEditFlag(1);
    // A front-panel password write sets the lock, and the full-edit access already granted is not
    // taken away.
    SetText(kPassword, "abcd", kFrontPanel);
    EXPECT_EQ(Get(kVerifyAccess), "1");
    EXPECT_EQ(panel.Settings().GetFullEditFlag(), 1);  // access already granted stays
    // Word 15 holds 0x10 while the lock is on. The password follows two characters to a word, this
    // time with the first character in the low byte, and is padded with '0' characters (0x3030).
    EXPECT_EQ(board->EepromWord(15), 0x10);
    EXPECT_EQ(board->EepromWord(16), ('b' << 8) | 'a');
    EXPECT_EQ(board->EepromWord(17), ('d' << 8) | 'c');
    EXPECT_EQ(board->EepromWord(18), 0x3030);
    // The password never reads back: its row shows six asterisks, and the entry row shows a single
    // space.
    EXPECT_EQ(Get(kPassword), "******");
    EXPECT_EQ(Get(kPasswordEntry), " ");

    struct Case {
        const char* typed;
        uint8_t result;
    };
    // The typed text is compared against the stored password padded with '0', so "abcd000000"
    // matches. The extra eleventh character in "abcd0000001" is not compared. "abce" and an empty
    // entry fail.
    const Case cases[] = {{"abcd", 1}, {"abcd000000", 1}, {"abcd0000001", 1}, {"abce", 0}, {"", 0}};
    for (const Case& c : cases) {
        // Access and the command result are reset before each entry so that both are seen to come
        // from that entry alone; 7 is not a result the entry can produce.
        panel.Settings().SetFullEditFlag(0);
        panel.Status().SetCommandResult(7);
        SetText(kPasswordEntry, c.typed, kFrontPanel);
        EXPECT_EQ(panel.Status().GetCommandResult(), c.result) << c.typed;
        EXPECT_EQ(panel.Settings().GetFullEditFlag(), c.result) << c.typed;
    }
    // Nothing printed shows a character of the password.
    EXPECT_EQ(console.Text().find("abcd"), std::string::npos);
    EXPECT_EQ(console.Text().find("Symbol"), std::string::npos);
    EXPECT_EQ(console.Text().find("PasswordRead"), std::string::npos);
}

TEST_F(ChromatographAccessParamsTest, TheLockComesOffOnlyWhereItMay) {
    // The password is set from the PC, which needs no access.
    SetText(kPassword, "1234", kPc);
    // Locking again withdraws access only when the lock was off.
    panel.Settings().SetFullEditFlag(1);
    // Locking while the lock is already on leaves the granted access as it was.
    SetByte(kVerifyAccess, 1);
    EXPECT_EQ(panel.Settings().GetFullEditFlag(), 1);
    // The PC may drop the lock. Dropping it clears EEPROM word 15 to 0.
    SetByte(kVerifyAccess, 0, kPc);
    EXPECT_EQ(Get(kVerifyAccess), "0");
    EXPECT_EQ(board->EepromWord(15), 0);
    SetByte(kVerifyAccess, 1);
    EXPECT_EQ(Get(kVerifyAccess), "1");
    // Turning the lock back on from an unlocked state withdraws full-edit access.
    EXPECT_EQ(panel.Settings().GetFullEditFlag(), 0);
    // The stored password still checks after the lock came off and on.
    SetText(kPasswordEntry, "1234", kFrontPanel);
    // The stored password survives the lock going off and on, and it still grants access.
    EXPECT_EQ(panel.Settings().GetFullEditFlag(), 1);

    // A locked front panel without access can neither drop the lock nor change the password.
    panel.Settings().SetFullEditFlag(0);
    // Without access, the front panel's unlock is refused and the lock still reads 1.
    SetByte(kVerifyAccess, 0, kFrontPanel);
    EXPECT_EQ(Get(kVerifyAccess), "1");
    SetText(kPassword, "9999", kFrontPanel);
    SetText(kPasswordEntry, "1234", kFrontPanel);
    // The refused "9999" left the old password in place, so "1234" still checks and the result is
    // 1.
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    // With access granted it may.
    SetByte(kVerifyAccess, 0, kFrontPanel);
    EXPECT_EQ(Get(kVerifyAccess), "0");
}

// The password row pauses after each EEPROM word; on its own thread it runs on a clock whose waits move
// time to their deadline.
TEST_F(ChromatographAccessParamsTest, APasswordWrittenOnAnotherThreadPausesAfterEachWord) {
    // The write runs on its own thread and is joined before any check, so the pause record is
    // complete when it is compared.
    std::thread pc([&] { SetText(kPassword, "secret"); });
    pc.join();
    // One pause of kEepromWritePauseMicros is recorded for each EEPROM word written, six in all
    // for this password.
    EXPECT_EQ(pauses.pauses, std::vector<uint64_t>(6, CExtSignals::kEepromWritePauseMicros));
    SetText(kPasswordEntry, "secret", kFrontPanel);
    // The password written on the other thread is the one the entry then checks against.
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
}

}  // namespace

}  // namespace chromatograph_access_params_test
