// The internal-device list written from the boards found and read back as unique numbers, and the scheme
// block kept for the PCs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/FirmwareRig.h"
#include "control/PanelBoardRig.h"
#include "files/IniText.h"
#include "files/SchemeFile.h"
#include "files/StartupFiles.h"

namespace device_list_scheme_test {
namespace {

// Checks the card's list of internal boards and the stored scheme. WriteConfig lists each board as
// Name=unique number under [InternalDevices] and then adds one section per board.
// ReadInternalDeviceList takes back only the numbers from that list. SaveScheme stores an uploaded
// scheme in pieces, and ReadScheme loads the whole file into the panel's transfer buffer for
// sending.
constexpr const char* kDeviceList = "/mnt/mmc/config.ini";
constexpr const char* kScheme = "/mnt/mmc/Scheme/1.sch";

class DeviceListFileTest : public panel_rig::PanelRig {
protected:
    void SetUp() override {
        PanelRig::SetUp();
        // The list file sits directly in this folder, so the folder is made before any write.
        ASSERT_TRUE(files->MakeDirectories("/mnt/mmc"));
    }
    CDevice& Board(uint16_t kind, uint32_t unique, const std::string& name, const std::string& serial) {
        CDevice& board = panel_rig::AddBoard(boards, kind, unique);
        board.SetName(name);
        board.SetSerialNumber(serial);
        return board;
    }
    std::string Written() {
        EXPECT_TRUE(WriteConfig(*files, boards));
        std::string text;
        EXPECT_TRUE(ReadUnitFile(*files, kDeviceList, text));
        return text;
    }
    std::vector<uint32_t> ReadBack(const std::string& text) {
        EXPECT_TRUE(files->ReplaceFile(kDeviceList, text));
        // The vector starts with 77, so each case shows that the read replaces the numbers rather
        // than adding to them.
        std::vector<uint32_t> numbers{77};
        // Every case read through here counts as a success, even a file without the list section.
        EXPECT_TRUE(ReadInternalDeviceList(*files, numbers, panel));
        return numbers;
    }
};

TEST_F(DeviceListFileTest, Layout) {
    // With no boards, only the section header is written.
    EXPECT_EQ(Written(), "[InternalDevices]\n");
    Board(1, 4000000000u, "FID", "A1");
    Board(2, 17, "PM", "B2");
    // Board numbers are written unsigned, so 4000000000 stays as it is. The per-board sections
    // follow the list in the same order, each with SN, Name and Type.
    EXPECT_EQ(Written(),
              "[InternalDevices]\nFID=4000000000\nPM=17\n"
              "\n[4000000000]\nSN=A1\nName=FID\nType=1\n"
              "\n[17]\nSN=B2\nName=PM\nType=2\n");
}

TEST_F(DeviceListFileTest, ReadingTakesOnlyTheListSection) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<uint32_t> expected;
    };
    // Seventy entries share one key, and each repeat still counts; the read keeps only the first
    // 64, in order.
    std::string seventy = "[InternalDevices]\n";
    std::vector<uint32_t> first64;
    for (uint32_t i = 1; i <= 70; ++i) {
        seventy += "B=" + std::to_string(i) + "\n";
        if (i <= 64) {
            first64.push_back(i);
        }
    }
    // Keys of other sections, such as the SN and Type of [5], are not taken as list entries.
    // 4294967295 is the largest 32-bit number.
    const Case cases[] = {
        {"three in order", "[InternalDevices]\nA=5\nB=3\nC=9\n\n[5]\nSN=1\nName=A\nType=1\n", {5, 3, 9}},
        {"largest number", "[InternalDevices]\nA=4294967295\n", {4294967295u}},
        {"no list section", "[5]\nSN=1\nType=1\n", {}},
        {"at most 64", seventy, first64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadBack(c.text), c.expected) << c.name;
    }
    // None of these reads marks the card as faulty.
    EXPECT_EQ(panel.Status().IsSDCardError(), 0);
}

TEST_F(DeviceListFileTest, MissingFileOnAFreshCardIsNoCardError) {
    std::vector<uint32_t> numbers{1, 2};
    // A missing file reads as a failure and empties the vector. A fresh card without the list is
    // still no card error.
    EXPECT_FALSE(ReadInternalDeviceList(*files, numbers, panel));
    EXPECT_TRUE(numbers.empty());
    EXPECT_EQ(panel.Status().IsSDCardError(), 0);
    EXPECT_TRUE(console.Contains("/mnt/mmc/config.ini Don't opened\n"));
}

class SchemeFileTest : public firmware_rig::BoardFirmwareRig {
protected:
    std::vector<uint8_t> Stored() {
        std::string text;
        EXPECT_TRUE(ReadUnitFile(*files, kScheme, text));
        // The stored bytes are returned for comparison against the uploaded ones.
        return {text.begin(), text.end()};
    }
};

TEST_F(SchemeFileTest, FullBufferIsStoredInPiecesAndReadBackWhole) {
    const std::vector<uint8_t> scheme = firmware_rig::Bytes(10000);
    firmware_rig::Upload(panel, scheme);
    EXPECT_EQ(SaveScheme(files.get(), panel), 1);
    EXPECT_EQ(Stored(), scheme);
    // The 10000 bytes are written as 4224 + 4224 + 1552, and the next piece of 0 bytes ends the
    // write.
    EXPECT_TRUE(console.Contains("MIDDLE 2 jj = 4224\nMIDDLE 3 wrt_ret = 4224\nMIDDLE 1\nMIDDLE 2 jj = 4224\n"));
    EXPECT_TRUE(console.Contains("MIDDLE 2 jj = 1552\nMIDDLE 3 wrt_ret = 1552\nMIDDLE 1\nMIDDLE 2 jj = 0\n"));
    EXPECT_TRUE(ReadScheme(files.get(), panel));
    // The read loads all 10000 bytes for sending.
    EXPECT_EQ(panel.Transfer().GetSendSize(), 10000u);
    EXPECT_TRUE(console.Contains("FINISHED: ReadScheme\n"));
}

TEST_F(SchemeFileTest, TooLongUploadIsRefusedAndTheOldSchemeStays) {
    const std::vector<uint8_t> old = firmware_rig::Bytes(300);
    firmware_rig::Upload(panel, old);
    ASSERT_EQ(SaveScheme(files.get(), panel), 1);
    firmware_rig::Upload(panel, firmware_rig::Bytes(10001));
    // 10001 bytes is one more than the 10000 that are stored, so the save returns 0 and leaves the
    // old file as it was.
    EXPECT_EQ(SaveScheme(files.get(), panel), 0);
    EXPECT_EQ(Stored(), old);
}

TEST_F(SchemeFileTest, EmptyUploadMakesAnEmptyFile) {
    firmware_rig::Upload(panel, firmware_rig::Bytes(300));
    ASSERT_EQ(SaveScheme(files.get(), panel), 1);
    firmware_rig::Upload(panel, {});
    // An empty upload is still saved, as a file of zero length, and reads back as nothing to send.
    EXPECT_EQ(SaveScheme(files.get(), panel), 1);
    EXPECT_TRUE(Stored().empty());
    EXPECT_TRUE(ReadScheme(files.get(), panel));
    EXPECT_EQ(panel.Transfer().GetSendSize(), 0u);
}

TEST_F(SchemeFileTest, LongerFileIsNotSentCutShort) {
    firmware_rig::WriteFile(*files, kScheme, firmware_rig::Bytes(12000));
    // A 12000-byte file is refused on reading rather than sent as its first part.
    EXPECT_FALSE(ReadScheme(files.get(), panel));
    EXPECT_EQ(panel.Transfer().GetSendSize(), 0u);

    std::filesystem::remove(*files->Resolve(kScheme));
    // Once the file is removed, the read fails and logs the path it could not open.
    EXPECT_FALSE(ReadScheme(files.get(), panel));
    EXPECT_TRUE(console.Contains("/mnt/mmc/Scheme/1.sch Don't opened\n"));
}

}  // namespace
}  // namespace device_list_scheme_test
