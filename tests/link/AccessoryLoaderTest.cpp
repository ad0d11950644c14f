// Accessory firmware loading on port 0: the package checks and the image, the ident routines, the XMODEM
// block, and whole loads against the simulated accessory's loader on a stepped clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "instrument/Panel.h"
#include "link/AccessoryLoader.h"
#include "link/AccessoryPackageRig.h"
#include "link/ExtPanel.h"
#include "link/FirmwareCrc.h"
#include "link/LinkTestSupport.h"
#include "model/Chromatograph.h"
#include "model/Element.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimAccessory.h"
#include "platform/sim/SimPlatform.h"
#include "model/MessageQueue.h"

namespace accessory_loader_test {

using accessory_package::Record;
using Bytes = std::vector<uint8_t>;

// The ASCII digits 1 to 9, the input for which CRC check values are commonly quoted.
const Bytes kDigits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

// 0xCBF43926 and 0x31C3 are the commonly quoted CRC-32 and XMODEM CRC-16 values of these nine
// digits. HexDigitValue accepts either case and maps anything else, such as 'g' or a blank, to 0.
TEST(FirmwareCrcTest, CheckValuesOfTheNineDigits) {
    EXPECT_EQ(Crc32(kDigits.data(), kDigits.size()), 0xCBF43926u);
    EXPECT_EQ(XmodemCrc16(kDigits.data(), kDigits.size(), kXmodemCrcPolynomial, kXmodemCrcInit), 0x31C3);
    EXPECT_EQ(HexDigitValue('7'), 7);
    EXPECT_EQ(HexDigitValue('b'), 11);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('g'), 0);
    EXPECT_EQ(HexDigitValue(' '), 0);
}

TEST(FirmwareCrcTest, Crc32AgreesWithPythonsZlibOnRandomPackages) {
    // The fixed seed gives the same six packages on every run. A size of 0 is possible, so an
    // empty package may be among them.
    std::mt19937 rng(68);
    std::vector<std::string> paths;
    std::vector<uint32_t> ours;
    // A single python3 run prints zlib.crc32 of each file named after the script, one number per
    // line in argument order. Its outputs are therefore matched to ours by index.
    std::string command = "python3 -c \"import zlib,sys\nfor f in sys.argv[1:]: print(zlib.crc32(open(f,'rb').read()))\"";
    for (int round = 0; round < 6; ++round) {
        Bytes package(std::uniform_int_distribution<size_t>(0, 3000)(rng));
        for (uint8_t& b : package) {
            b = static_cast<uint8_t>(rng());
        }
        // mkstemp replaces the six X's in place, so each round needs its own array.
        char path[] = "/tmp/accessory-crc-XXXXXX";
        const int fd = ::mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, package.data(), package.size()), static_cast<ssize_t>(package.size()));
        ::close(fd);
        paths.push_back(path);
        command += std::string(" ") + path;
        ours.push_back(Crc32(package.data(), package.size()));
    }
    FILE* python = ::popen(command.c_str(), "r");
    ASSERT_NE(python, nullptr);
    for (size_t i = 0; i < ours.size(); ++i) {
        // zlib.crc32 prints an unsigned value up to 2^32 - 1, which is read into an unsigned long
        // long before the comparison.
        unsigned long long expected = 0;
        ASSERT_EQ(std::fscanf(python, "%llu", &expected), 1) << "python3 gave no CRC";
        EXPECT_EQ(ours[i], expected) << i;
    }
    // python3 must exit with status 0.
    EXPECT_EQ(::pclose(python), 0);
    for (const std::string& path : paths) {
        ::unlink(path.c_str());
    }
}

// A package whose stored CRC is made to fit after `edit` changed it.
Bytes Resealed(Bytes package) {
    // The last four bytes hold the CRC-32 of everything before them, little-endian, so the package
    // must be at least four bytes long.
    const size_t covered = package.size() - 4;
    accessory_package::PutLe32(package, covered, Crc32(package.data(), covered));
    return package;
}

// The image length is the record end rounded up to whole 128-byte blocks, then up to an even block
// count. End 1 or 200 gives 2 blocks, 256 bytes. End 300 gives 3 blocks and 385 gives 4, both 512.
// End 65536 is 512 blocks, already even.
TEST(AnalyseBufferTest, ImageLengthIsAnEvenNumberOfWholeBlocks) {
    struct Case {
        uint32_t end;
        uint32_t length;
    };
    for (const Case& c : {Case{1, 256}, Case{128, 256}, Case{200, 256}, Case{256, 256}, Case{300, 512},
                          Case{384, 512}, Case{385, 512}, Case{65536, 65536}}) {
        platform::sim::CaptureConsole console;
        AccessoryFirmware firmware;
        // The last 16 bytes end where the case says; the whole image would not fit the record area.
        std::vector<Record> records = accessory_package::DataRecords(std::min<uint32_t>(c.end, 16));
        // For ends past 16, a 16-byte record of 0x5A ending exactly at c.end is put first. The
        // image's highest byte is then c.end - 1 without the bytes in between being filled.
        if (c.end > 16) {
            records.insert(records.begin(), Record{static_cast<uint16_t>(c.end - 16), 0, Bytes(16, 0x5A)});
        }
        // "4A 01 FF" is the ident text stored with the package.
        const Bytes package = accessory_package::Package("4A 01 FF", records);
        ASSERT_EQ(AnalyseBuffer(firmware, package.data(), static_cast<uint32_t>(package.size())), 1) << c.end;
        EXPECT_EQ(firmware.fwImageLength, c.length) << c.end;
        // Only the records' own image is compared, up to its length; bytes beyond it are not
        // checked.
        const Bytes image = accessory_package::Image(records);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), firmware.fwImage.begin())) << c.end;
    }
}

// A type 0 record writes its bytes at its address, and the type 1 record ends the list. The type 3
// record at 0x180 with four bytes writes nothing but raises the end to 0x184, which is 388 bytes.
// That gives four blocks and a length of 512.
TEST(AnalyseBufferTest, ScatteredRecordsLandAtTheirAddressesAndOthersOnlyRaiseTheLength) {
    platform::sim::CaptureConsole console;
    const std::vector<Record> records = {
        {0x0100, 0, {1, 2, 3}}, {0x0010, 0, {9}}, {0x0180, 3, {0, 0, 0x12, 0x34}}, {0x0000, 1, {}}};
    const Bytes package = accessory_package::Package("4A 01 FF", records);
    AccessoryFirmware firmware;
    ASSERT_EQ(AnalyseBuffer(firmware, package.data(), static_cast<uint32_t>(package.size())), 1);
    // The start-address record at 0x180 takes no room of its own in the image but raises its end.
    EXPECT_EQ(firmware.fwImageLength, 512u);
    // Bytes that no record covers, such as 0x11 and 0x180, read 0xFF.
    EXPECT_EQ(firmware.fwImage[0x10], 9);
    EXPECT_EQ(firmware.fwImage[0x101], 2);
    EXPECT_EQ(firmware.fwImage[0x180], 0xFF);
    EXPECT_EQ(firmware.fwImage[0x11], 0xFF);
    // The console line carries the package size in bytes.
    EXPECT_TRUE(console.Contains("RUN::AnalyseBuffer " + std::to_string(package.size()) + "\n"));
}

// Each refused package returns 0 and writes its reason. The image, length and ident from the last
// accepted package stay in place.
TEST(AnalyseBufferTest, EveryCheckRefusesWithItsConsoleLineAndKeepsTheLastImage) {
    // 200 data bytes give an accepted image of 256 bytes, which serves as the reference.
    const Bytes good = accessory_package::Package("4A 01 FF", accessory_package::DataRecords(200));
    Bytes longer = good;
    longer.push_back(0);
    Bytes badCrc = good;
    badCrc[10] ^= 1;
    // A bare frame whose length field claims 80001 bytes of records.
    Bytes hugeArea(AccessoryFirmware::kPackageFrame);
    accessory_package::PutLe32(hugeArea, AccessoryFirmware::kLengthOffset, 80001);
    // The last record's count points past the record area.
    Bytes pastArea = accessory_package::Package("4A", accessory_package::RecordArea({{0, 0, {1, 2, 3, 4}}}));
    // The byte after a record's start holds its count. Raising it from 4 to 5 makes the record run
    // past the area, and resealing keeps the CRC check from refusing first.
    pastArea[AccessoryFirmware::kRecordsOffset + 1] = 5;
    pastArea = Resealed(pastArea);
    // Four bytes left over after the last whole record.
    Bytes area = accessory_package::RecordArea({{0, 0, {1}}});
    // A colon and three zero bytes: the start of a record too short to be whole.
    area.insert(area.end(), {':', 0, 0, 0});
    const Bytes truncated = accessory_package::Package("4A", area);
    struct Case {
        const char* name;
        Bytes package;
        const char* line;
        bool crcComputed;
    };
    const std::vector<Case> cases = {
        {"short", Bytes(551, 0), "the package is shorter than its frame", false},
        {"one byte longer", longer, "the package's length is not that of its record area", false},
        {"area above 80000", hugeArea, "the record area is longer than 80000 bytes", false},
        {"crc", badCrc, "CRC-32 mismatch", true},
        {"past area", pastArea, "a record runs past the record area", true},
        {"truncated", truncated, "a record runs past the record area", true},
        {"segment", accessory_package::Package("4A", {{{0, 2, {0x10, 0}}, {0, 0, {1}}}}), "an extended address record", true},
        {"linear", accessory_package::Package("4A", {{{0, 4, {0, 1}}, {0, 0, {1}}}}), "an extended address record", true},
        {"beyond image", accessory_package::Package("4A", {{{0xFFF0, 0, Bytes(17, 1)}}}), "a record beyond the 65536-byte image", true},
        {"empty", accessory_package::Package("4A", {{{0, 1, {}}}}), "the image is empty", true},
        {"no records", accessory_package::Package("4A", Bytes{}), "the image is empty", true},
    };
    AccessoryFirmware firmware;
    {
        platform::sim::CaptureConsole console;
        ASSERT_EQ(AnalyseBuffer(firmware, good.data(), static_cast<uint32_t>(good.size())), 1);
    }
    const Bytes kept(firmware.fwImage.begin(), firmware.fwImage.begin() + 256);
    for (const Case& c : cases) {
        platform::sim::CaptureConsole console;
        EXPECT_EQ(AnalyseBuffer(firmware, c.package.data(), static_cast<uint32_t>(c.package.size())), 0) << c.name;
        EXPECT_TRUE(console.Contains(std::string("AnalyseBuffer refused: ") + c.line + "\n")) << c.name;
        // The CRC line holds the stored and the computed value; a length fault is refused before any CRC.
        const std::string text = console.Text();
        bool crcLine = false;
        for (size_t at = 0; at < text.size();) {
            // find returns npos for a last line without a newline; min clamps it to the text size,
            // which ends the loop.
            const size_t end = std::min(text.find('\n', at), text.size());
            unsigned stored = 0;
            unsigned computed = 0;
            char tail = 0;
            crcLine = crcLine || std::sscanf(text.substr(at, end - at).c_str(), "AnalyseBuffer %u %u%c", &stored,
                                             &computed, &tail) == 2;
            at = end + 1;
        }
        EXPECT_EQ(crcLine, c.crcComputed) << c.name << "\n" << text;
        // 256 is the length of the good package's image.
        EXPECT_EQ(firmware.fwImageLength, 256u) << c.name;
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), firmware.fwImage.begin())) << c.name;
        // The ident the accessory is asked for stays that of the image kept.
        EXPECT_STREQ(firmware.fwIdentText.data(), "4A 01 FF") << c.name;
    }
}

// The ident field "4A 01 FF " loses one trailing blank. CollectIdentHexCadr then turns each
// two-digit hex group into a byte, three bytes from eight characters, and logs both counts.
TEST(AccessoryIdentTest, IdentFieldLosesOneTrailingBlankAndGivesItsBytes) {
    platform::sim::CaptureConsole console;
    CExtPanel link;
    const Bytes package = accessory_package::Package("4A 01 FF ", accessory_package::DataRecords(10));
    ASSERT_EQ(AnalyseBuffer(link.GetFirmware(), package.data(), static_cast<uint32_t>(package.size())), 1);
    EXPECT_STREQ(link.GetFirmware().fwIdentText.data(), "4A 01 FF");
    PeripheralCadr cadr{};
    link.CollectIdentHexCadr(cadr);
    EXPECT_EQ(Bytes(cadr.Data, cadr.Data + cadr.Length), (Bytes{0x4A, 0x01, 0xFF}));
    EXPECT_TRUE(console.Contains("CExtPanel::CollectIdentHexCadr RUN 8 4A 01 FF\n"));
    EXPECT_TRUE(console.Contains("CExtPanel::CollectIdentHexCadr 3\n"));
}

// The accessory's ident text starts after a double quote and ends at '|'. A read without the end
// returns 0 and keeps the part seen, and the next read completes it.
TEST(AccessoryIdentTest, TextSplitOverTwoReadsIsFoundAndCompared) {
    platform::sim::CaptureConsole console;
    CExtPanel link;
    std::strcpy(link.GetFirmware().fwIdentText.data(), "4A 01 FF");
    const std::string first = "noise\"4A 0";
    const std::string second = "1 FF|more";
    EXPECT_EQ(link.ParseIdentString(reinterpret_cast<const uint8_t*>(first.data()), first.size()), 0);
    EXPECT_EQ(link.ParseIdentString(reinterpret_cast<const uint8_t*>(second.data()), second.size()), 1);
    EXPECT_STREQ(link.GetFirmware().devIdentText.data(), "4A 01 FF");
    EXPECT_EQ(link.CompareIdentStrings(), 1);
    // One digit differs, so the comparison fails.
    const std::string other = "\"4A 01 FE|";
    EXPECT_EQ(link.ParseIdentString(reinterpret_cast<const uint8_t*>(other.data()), other.size()), 1);
    EXPECT_EQ(link.CompareIdentStrings(), 0);
    // An empty package ident matches nothing, not even an empty text.
    link.GetFirmware().fwIdentText[0] = '\0';
    const std::string empty = "\"|";
    EXPECT_EQ(link.ParseIdentString(reinterpret_cast<const uint8_t*>(empty.data()), empty.size()), 1);
    EXPECT_EQ(link.CompareIdentStrings(), 0);
}

// The package ident is filled with 'A' up to its last byte, and the accessory sends 150 'A's. The
// field keeps the first 99, and the over-long text does not match even though those 99 agree.
TEST(AccessoryIdentTest, TextLongerThanTheFieldKeepsItsStartAndNeverMatches) {
    platform::sim::CaptureConsole console;
    CExtPanel link;
    const std::string text = "\"" + std::string(150, 'A') + "|";
    std::fill(link.GetFirmware().fwIdentText.begin(), link.GetFirmware().fwIdentText.end() - 1, 'A');
    EXPECT_EQ(link.ParseIdentString(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 1);
    EXPECT_EQ(std::strlen(link.GetFirmware().devIdentText.data()), 99u);
    EXPECT_EQ(link.CompareIdentStrings(), 0);
    // The next text starts afresh.
    const std::string shorter = "\"" + std::string(99, 'A') + "|";
    // 99 'A's fit the field and match, so the previous text's length does not carry over.
    EXPECT_EQ(link.ParseIdentString(reinterpret_cast<const uint8_t*>(shorter.data()), shorter.size()), 1);
    EXPECT_EQ(link.CompareIdentStrings(), 1);
}

// Each image byte is its index plus its block number, so every block's content differs.
TEST(XmodemBlockTest, HeaderDataAndCrcHighByteFirst) {
    AccessoryFirmware firmware;
    for (size_t i = 0; i < firmware.fwImage.size(); ++i) {
        firmware.fwImage[i] = static_cast<uint8_t>(i / 128 + i);
    }
    // Offsets 0 and 65408 are the first and last blocks. 128 × 255 is block 256, whose number (255
    // + 1) % 256 wraps to 0, so its complement byte is 255.
    for (const uint32_t offset : {0u, 128u * 255u, 65536u - 128u}) {
        PeripheralCadr cadr{};
        const auto number = static_cast<uint8_t>((offset / 128 + 1) % 256);
        CollectXmodemBlock(firmware, cadr, offset, number);
        // 133 bytes: SOH 0x01, the number, its complement, 128 data bytes and two CRC bytes.
        ASSERT_EQ(cadr.Length, 133);
        EXPECT_EQ(cadr.Data[0], 0x01);
        EXPECT_EQ(cadr.Data[1], number);
        EXPECT_EQ(cadr.Data[2], static_cast<uint8_t>(255 - number));
        EXPECT_TRUE(std::equal(cadr.Data + 3, cadr.Data + 131, firmware.fwImage.begin() + offset)) << offset;
        // The CRC covers only the 128 data bytes, with polynomial 0x1021 starting from 0, and is
        // sent high byte first.
        const uint16_t crc = XmodemCrc16(cadr.Data + 3, 128, 0x1021, 0);
        EXPECT_EQ(cadr.Data[131], crc >> 8);
        EXPECT_EQ(cadr.Data[132], crc & 0xFF);
    }
}

// The link on the simulated platform with its threads' steps taken by the test, a panel with an upload, and
// the accessory's loader on port 0's far end; every pass is 100 ms of the stepped clock.
class AccessoryLoadTest : public ::testing::Test {
protected:
    // The device name of port 0, on whose far end the simulated accessory listens.
    static constexpr const char* kDevice = "/dev/ttyS3";

    // unit is declared before accessory, so the simulated ports exist when the accessory attaches
    // to kDevice. The programming speed and the wiring are set before the link's Init.
    AccessoryLoadTest()
        : unit(linktest::LoopbackOptions("/tmp/accessory-load-unused"), clock, console),
          accessory(unit.SimulatedSerialPorts(), kDevice, clock) {
        panel.Wiring().chrom = &chrom;
        panel.Wiring().eventQueue = &events;
        panel.Ports().SetProgBaudRate(1);
        link = std::make_unique<CExtPanel>();
        link->SetPlatform(unit);
        // The link's thread starts fail, so Pass performs the reading and sending steps itself.
        // Init is given no mutex.
        unit.SimulatedThreads().FailNextStarts(3);
        link->Init(&panel, nullptr);
    }

    // Command 759 opens the upload. The package goes in parts of up to 1000 bytes, each prefixed
    // by its two-byte number high byte first, and command 760 closes it unless finish is false.
    // For example, 2300 bytes go as parts 0, 1 and 2 of 1000, 1000 and 300 bytes.
    void Upload(const Bytes& package, bool finish = true) {
        panel.RunCommand(TYPE_NULL, 0, 759, 0, 1);
        uint16_t number = 0;
        for (size_t at = 0; at < package.size(); at += 1000, ++number) {
            Bytes part{static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)};
            part.insert(part.end(), package.begin() + static_cast<std::ptrdiff_t>(at),
                        package.begin() + static_cast<std::ptrdiff_t>(std::min(package.size(), at + 1000)));
            panel.Transfer().ReceiveFile(part.data(), static_cast<uint32_t>(part.size()));
        }
        if (finish) {
            panel.RunCommand(TYPE_NULL, 0, 760, 0, 1);
        }
    }
    // Command 768 asks for the load, which the next Pass starts.
    void Command768() { panel.RunCommand(TYPE_NULL, 0, 768, 0, 1); }

    // The speed the link last applied to the device.
    uint32_t Baud() { return unit.SimulatedSerialPorts().Applied(kDevice)->baud; }
    // Counts the events with source 10, number 0 and code 1435 that mark a broken-off load. It
    // empties the event queue, dropping all other events too.
    size_t Breaks() {
        size_t count = 0;
        MessageRecord record;
        while (GetMessageCount(events) > 0) {
            PopMessageRecord(events, record);
            count += record.source == 10 && record.number == 0 && record.code == 1435 ? 1 : 0;
        }
        return count;
    }

    // One 100 ms pass: the accessory looks at the line, the reading step, the sending step.
    void Pass() {
        // The accessory looks at the line first, then the link reads port 0 and sends. Both
        // progress values are logged on every pass.
        clock.Advance(CExtPanel::kPeriferyLoadingPassMicros);
        accessory.Step();
        link->ExtReadPass(0);
        link->StageCadrPeriferySendingPass();
        epw.push_back(panel.Ports().GetExtProgProgress());
        spp.push_back(panel.Status().GetProgProgress());
    }
    // Passes until the request is cleared, at most `limit`; how many it took.
    int RunLoad(int limit = 400) {
        // Returns the pass on which port 0's programming request reads 0, or -1 after limit
        // passes.
        for (int pass = 1; pass <= limit; ++pass) {
            Pass();
            if (panel.Ports().GetExtDevProgramming(0) == 0) {
                return pass;
            }
        }
        return -1;
    }

    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit;
    platform::sim::SimAccessory accessory;
    CChromatograph chrom;
    CPanel panel;
    EventQueue events;
    std::unique_ptr<CExtPanel> link;
    std::vector<float> epw;
    std::vector<float> spp;
};

TEST_F(AccessoryLoadTest, WholeLoadStoresThePaddedImageWithProgressAndSpeedBackAfterwards) {
    // 800 bytes fill seven 128-byte blocks, raised to eight, which is 1024 bytes.
    const std::vector<Record> records = accessory_package::DataRecords(800);
    Upload(accessory_package::Package("4A 01 FF ", records));
    // With empty options the loader answers every block normally.
    accessory.SetLoaderMode({});
    ASSERT_EQ(Baud(), 9600u);
    // The load switches the port from 9600 to 19200 on its first pass and restores 9600 when it
    // ends.
    Command768();
    Pass();
    EXPECT_EQ(Baud(), 19200u);
    EXPECT_TRUE(console.Contains("ConfigPort Adv 14\n"));
    const int passes = RunLoad();
    ASSERT_GT(passes, 0);
    EXPECT_EQ(Baud(), 9600u);
    // One more pass lets the accessory take what the last sending step wrote before the stored
    // image is checked.
    Pass();
    const Bytes image = accessory_package::Image(records);
    ASSERT_EQ(image.size(), 1024u);  // seven blocks raised to eight
    EXPECT_EQ(accessory.Loader().StoredImage(), image);
    EXPECT_FALSE(accessory.Loader().Active());
    EXPECT_EQ(accessory.Loader().NaksSent(), 0u);
    EXPECT_EQ(Breaks(), 0u);
    // EPW falls through the handshake; SPP rises block by block to 100.
    std::vector<float> handshake;
    // Keeps each positive value that differs from the one before, dropping zeros and repeats.
    for (float value : epw) {
        if (value > 0 && (handshake.empty() || value != handshake.back())) {
            handshake.push_back(value);
        }
    }
    ASSERT_GE(handshake.size(), 2u);
    // Sorted when read backwards means each value is no larger than the one before.
    EXPECT_TRUE(std::is_sorted(handshake.rbegin(), handshake.rend()));
    std::vector<float> blocks;
    for (float value : spp) {
        if (value > 0 && (blocks.empty() || value != blocks.back())) {
            blocks.push_back(value);
        }
    }
    // With eight blocks, each one adds 100 / 8 = 12.5.
    EXPECT_EQ(blocks, (std::vector<float>{12.5f, 25.0f, 37.5f, 50.0f, 62.5f, 75.0f, 87.5f, 100.0f}));
    EXPECT_EQ(panel.Ports().GetExtDevProgState(), 0);
}

TEST_F(AccessoryLoadTest, NakedAndUnansweredBlocksAreSentAgainWithTheirNumber) {
    struct Case {
        uint32_t nakEvery;
        uint32_t loseReplyOf;
        size_t naks;
        size_t repeats;
    };
    // Each row sets how the simulated loader answers and the NAKs and acknowledged repeats it
    // should report. The image must still arrive whole, with no break and the speed restored.
    for (const Case& c : {Case{3, 0, 2, 0}, Case{0, 2, 0, 1}, Case{1, 0, 8, 0}}) {
        const std::vector<Record> records = accessory_package::DataRecords(1000, static_cast<uint8_t>(c.nakEvery));
        // The fixture carries over between rows, so each row uploads its package anew before
        // asking for the load.
        Upload(accessory_package::Package("4A 01 FF", records));
        platform::sim::SimLoaderOptions options;
        options.nakEvery = c.nakEvery;
        options.loseReplyOf = c.loseReplyOf;
        accessory.SetLoaderMode(options);
        Command768();
        ASSERT_GT(RunLoad(), 0);
        Pass();
        EXPECT_EQ(accessory.Loader().StoredImage(), accessory_package::Image(records)) << c.nakEvery;
        EXPECT_EQ(accessory.Loader().NaksSent(), c.naks) << c.nakEvery;
        EXPECT_EQ(accessory.Loader().RepeatsAcked(), c.repeats) << c.nakEvery;
        EXPECT_EQ(Breaks(), 0u);
        EXPECT_EQ(Baud(), 9600u);
    }
}

TEST_F(AccessoryLoadTest, WrongIdentBreaksOffAfterTwentySeconds) {
    Upload(accessory_package::Package("4A 01 FF", accessory_package::DataRecords(300)));
    platform::sim::SimLoaderOptions options;
    options.wrongIdent = true;
    accessory.SetLoaderMode(options);
    Command768();
    const int passes = RunLoad();
    // One pass checks the package, one starts, then 200 passes of handshake.
    EXPECT_EQ(passes, 202);
    // The break-off is posted once and the progress is reset to 0.
    EXPECT_EQ(Breaks(), 1u);
    EXPECT_EQ(panel.Ports().GetExtProgProgress(), 0.0f);
    EXPECT_EQ(Baud(), 9600u);
    EXPECT_FALSE(accessory.Loader().IdentHeard());
}

TEST_F(AccessoryLoadTest, RefusedPackageBreaksOffWithoutTouchingThePortsSpeed) {
    Bytes badCrc = accessory_package::Package("4A 01 FF", accessory_package::DataRecords(300));
    badCrc[20] ^= 0x40;
    struct Case {
        const char* name;
        Bytes package;
        bool finish;
        const char* line;
    };
    const Bytes good = accessory_package::Package("4A 01 FF", accessory_package::DataRecords(300));
    // A package AnalyseBuffer refuses, or an upload never closed, ends the load on its first pass
    // with one break. This happens before the speed is changed, so no ConfigPort line appears.
    for (const Case& c : {Case{"crc", badCrc, true, "CRC-32 mismatch"},
                          Case{"unfinished upload", good, false, "the upload is not complete"}}) {
        // Clears the captured text, so the checks see only this row's lines.
        console.Take();
        Upload(c.package, c.finish);
        Command768();
        EXPECT_EQ(RunLoad(5), 1) << c.name;
        EXPECT_EQ(Breaks(), 1u) << c.name;
        EXPECT_TRUE(console.Contains(std::string("AnalyseBuffer refused: ") + c.line)) << c.name;
        EXPECT_FALSE(console.Contains("ConfigPort")) << c.name;
        EXPECT_EQ(Baud(), 9600u);
        if (!c.finish) {
            panel.RunCommand(TYPE_NULL, 0, 760, 0, 1);
        }
    }
}

// An accessory that answers every block with NAK: 21 of them end the load, every try carrying block 1.
TEST_F(AccessoryLoadTest, TwentyOneNaksBreakOffAndEveryTryIsTheSameBlock) {
    // No loader mode is set, so the test itself answers on the far end.
    Upload(accessory_package::Package("4A 01 FF", accessory_package::DataRecords(300)));
    Command768();
    const int far = unit.SimulatedSerialPorts().FarEnd(kDevice);
    const auto say = [far](const std::string& text) { ASSERT_EQ(::send(far, text.data(), text.size(), 0), static_cast<ssize_t>(text.size())); };
    Pass();
    Pass();
    // After two passes the ident text is written, and two passes later the two 'C' bytes that ask
    // for CRC blocks.
    say("\"4A 01 FF|");
    Pass();
    Pass();
    say("CC");
    size_t blocks = 0;
    size_t naks = 0;
    for (int pass = 0; pass < 200 && panel.Ports().GetExtDevProgramming(0) != 0; ++pass) {
        Pass();
        uint8_t bytes[4096];
        const ssize_t n = ::recv(far, bytes, sizeof bytes, MSG_DONTWAIT);
        // Looks at each position for block 1's header 0x01, 1, 0xFE and skips the rest of a found
        // block. A complemented header with any other number fails the test.
        for (ssize_t at = 0; at + 133 <= n; ++at) {
            if (bytes[at] == 0x01 && bytes[at + 1] == 1 && bytes[at + 2] == 0xFE) {
                ++blocks;
                at += 132;
            } else if (bytes[at] == 0x01 && bytes[at + 2] == static_cast<uint8_t>(~bytes[at + 1])) {
                ADD_FAILURE() << "block " << int(bytes[at + 1]);
            }
        }
        // One NAK (0x15) is sent for each pass that read at least a whole block's worth of bytes.
        if (n >= 133) {
            say(std::string(1, '\x15'));
            ++naks;
        }
    }
    EXPECT_EQ(panel.Ports().GetExtDevProgramming(0), 0);
    // 21 NAKs and 21 copies of block 1: no NAK moves the load on to another block.
    EXPECT_EQ(naks, 21u);
    EXPECT_EQ(blocks, 21u);
    EXPECT_EQ(Breaks(), 1u);
    EXPECT_EQ(Baud(), 9600u);
}

// The accessory's two 'C' bytes may come in before the sending thread has passed the ident state, with nothing
// sent yet: the load must still send block 1 after a reply's wait, and end when the accessory stays silent.
TEST_F(AccessoryLoadTest, CrcRequestsBeforeTheIdentStepStillEndTheLoad) {
    struct Case {
        const char* name;
        bool acknowledge;
    };
    const std::vector<Record> records = accessory_package::DataRecords(300);
    // 300 bytes fill three blocks, raised to four, so imageBlocks is 4.
    const size_t imageBlocks = accessory_package::Image(records).size() / 128;
    for (const Case& c : {Case{"silent", false}, Case{"acknowledging", true}}) {
        // What an earlier load left: its last block's offset and its last ACK.
        link->GetFirmware().fwBlockOffset = 512;
        link->GetFirmware().fwLastReply = AccessoryFirmware::kAck;
        Upload(accessory_package::Package("4A 01 FF", records));
        Command768();
        const int far = unit.SimulatedSerialPorts().FarEnd(kDevice);
        const auto say = [far](const std::string& text) {
            ASSERT_EQ(::send(far, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
        };
        Pass();
        Pass();
        // The ident and the two requests are read before the sending thread's next pass.
        say("\"4A 01 FF|");
        // Reading steps without a sending step, so the requests arrive while the sending step
        // still stands before the ident state. The state is already kSendBlock after the second
        // read.
        link->ExtReadPass(0);
        say("CC");
        link->ExtReadPass(0);
        ASSERT_EQ(panel.Ports().GetExtDevProgState(), AccessoryFirmware::kSendBlock) << c.name;
        std::vector<int> numbers;
        bool eot = false;
        int pass = 0;
        for (; pass < 400 && panel.Ports().GetExtDevProgramming(0) != 0; ++pass) {
            Pass();
            uint8_t bytes[4096];
            const ssize_t n = ::recv(far, bytes, sizeof bytes, MSG_DONTWAIT);
            // A whole block with a complemented header is recorded by its number; a lone EOT byte
            // marks the end.
            if (n >= 133 && bytes[0] == 0x01 && bytes[2] == static_cast<uint8_t>(~bytes[1])) {
                numbers.push_back(bytes[1]);
                if (c.acknowledge) {
                    // Only the acknowledging row answers each block with ACK (0x06).
                    say(std::string(1, '\x06'));
                }
            } else if (n == 1 && bytes[0] == AccessoryFirmware::kEot) {
                eot = true;
            }
        }
        EXPECT_EQ(panel.Ports().GetExtDevProgramming(0), 0) << c.name;
        ASSERT_FALSE(numbers.empty()) << c.name;
        EXPECT_EQ(numbers.front(), 1) << c.name;
        if (c.acknowledge) {
            // Blocks 1 to 4 in order, then EOT and no break.
            std::vector<int> expected(imageBlocks);
            std::iota(expected.begin(), expected.end(), 1);
            EXPECT_EQ(numbers, expected) << c.name;
            EXPECT_TRUE(eot) << c.name;
            EXPECT_EQ(Breaks(), 0u) << c.name;
        } else {
            // Every try carries block 1; the 21st missing reply ends the load.
            EXPECT_EQ(numbers, std::vector<int>(21, 1)) << c.name;
            EXPECT_FALSE(eot) << c.name;
            EXPECT_EQ(Breaks(), 1u) << c.name;
        }
        // One more pass lets the link restore 9600 after the request clears.
        Pass();
        EXPECT_EQ(Baud(), 9600u) << c.name;
    }
}

}  // namespace accessory_loader_test
