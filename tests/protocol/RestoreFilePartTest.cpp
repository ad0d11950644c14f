// Saved detector data back to a PC after "RLA", record by record from the saver's data files, and the
// download buffer's first part as one "MSX" entry.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FrameRig.h"
#include "model/Channel.h"
#include "platform/FileSystem.h"
#include "protocol/FilePartCadr.h"
#include "protocol/RestoreDataCadr.h"
#include "regulation/Detector.h"

namespace restore_file_part_test {

using Bytes = std::vector<uint8_t>;

// One record as the data saver writes it: unique number, subtype, component number, frequency code, count,
// then the points' bytes as given.
Bytes Record(uint32_t unique, uint8_t count, const Bytes& points) {
    // The head is 8 bytes with the unique number most significant byte first. The count is not
    // checked against points, which lets tests write records that are cut short.
    Bytes bytes{static_cast<uint8_t>(unique >> 24), static_cast<uint8_t>(unique >> 16),
                static_cast<uint8_t>(unique >> 8),  static_cast<uint8_t>(unique),
                0,                                   1,
                1,                                   count};
    bytes.insert(bytes.end(), points.begin(), points.end());
    return bytes;
}

// Each float's IEEE-754 bits go out most significant byte first, four bytes per point, in the same
// byte order as the head.
Bytes FloatPoints(std::initializer_list<float> values) {
    Bytes bytes;
    for (float v : values) {
        uint32_t bits = 0;
        // memcpy copies the bits without breaking the aliasing rules.
        std::memcpy(&bits, &v, sizeof bits);
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<uint8_t>(bits >> shift));
        }
    }
    return bytes;
}

class RestoreDataTest : public frame_rig::FrameTest {
protected:
    // Each test gets a fresh temporary root with the data folder, one channel and one FID
    // detector. Records must carry this detector's unique number, kBoard, to be sent.
    void SetUp() override {
        FrameTest::SetUp();
        char pattern[] = "/tmp/restoretest-XXXXXX";
        root = ::mkdtemp(pattern);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        // The path is taken relative to root by the rooted file system.
        files->MakeDirectories("/mnt/mmc/Data");
        panel.Wiring().fileSystem = files.get();
        AddChannels(1);
        detector = CreateDetector(DET_FID).release();
        detector->SetUniqueNumber(kBoard);
        chrom.AddDetector(detector);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void WriteDataFile(const std::string& name, const std::vector<Bytes>& records) {
        // Opened in binary mode so bytes are written unchanged; the stream closes at the end of
        // the scope, before the collector reads the file.
        std::ofstream out(root + "/mnt/mmc/Data/" + name, std::ios::binary);
        for (const Bytes& r : records) {
            out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
        }
    }
    CChannel& Channel() { return chrom.GetChannel(0); }
    // One call as the sender makes it: an emptied table, the entries it got.
    std::vector<std::string> Call(bool* result = nullptr) {
        // The table is emptied before each call, as the sender does, so each call's entries stand
        // alone.
        ClearTextCadr(table);
        const bool r = CollectRestoreDataCadr(panel, table, Channel());
        if (result != nullptr) {
            *result = r;
        }
        return TakeEntries();
    }
    // RS entries carry the detector's name and component number, with values as comma-separated
    // floats to five decimals.
    std::string Rs(const std::string& values) {
        return "FID/" + std::to_string(detector->GetCompNumber()) + "/RS/f=" + values;
    }
    // Counts the process's open descriptors on Linux. The iterator's own descriptor is counted in
    // both readings, so comparing before and after still shows whether the restore file was
    // closed.
    static int OpenDescriptors() {
        int n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            ++n;
        }
        return n;
    }

    static constexpr uint32_t kBoard = 0x0A0B0C0D;
    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
    CDetector* detector = nullptr;
};

TEST_F(RestoreDataTest, ThreeRecordsGoOutInThreeCallsAndTheFourthEndsTheRestoreAndClosesTheFile) {
    WriteDataFile("7.cnt", {Record(kBoard, 1, {0x3F, 0x80, 0x00, 0x00}), Record(kBoard, 2, FloatPoints({2.5f, -1.0f})),
                            Record(kBoard, 0, {})});
    // The saved name is given without the .cnt ending that the files have.
    Channel().SetLastDetSaveFileName("7");
    Channel().SetRestoreRequest();
    const int before = OpenDescriptors();
    bool result = false;
    // One record goes out per call, and the first call returns true.
    EXPECT_EQ(Call(&result), std::vector<std::string>{Rs("1.00000")});
    EXPECT_TRUE(result);
    EXPECT_EQ(Call(), std::vector<std::string>{Rs("2.50000,-1.00000")});
    // A record with no points still yields an RS entry, with no values.
    EXPECT_EQ(Call(), std::vector<std::string>{Rs("")});
    EXPECT_EQ(Channel().IsRestoreRequest(), 1);
    // The call after the last record adds nothing, returns true, clears the restore request and
    // closes the file.
    EXPECT_EQ(Call(&result), std::vector<std::string>{});
    EXPECT_TRUE(result);
    EXPECT_EQ(Channel().IsRestoreRequest(), 0);
    EXPECT_EQ(Channel().IsRestoreFileOpened(), 0);
    // The descriptor count is back to its value before the restore began.
    EXPECT_EQ(OpenDescriptors(), before);

    // A new request starts from the first record again.
    Channel().SetRestoreRequest();
    EXPECT_EQ(Call(), std::vector<std::string>{Rs("1.00000")});
}

TEST_F(RestoreDataTest, TwoHundredPointsGiveOneHundredTwentyValuesAndTheNextRecordFollows) {
    Bytes points;
    for (int i = 0; i < 200; ++i) {
        const Bytes one = FloatPoints({static_cast<float>(i)});
        points.insert(points.end(), one.begin(), one.end());
    }
    // 200 points exceed the 120 values one entry holds.
    WriteDataFile("3.cnt", {Record(kBoard, 200, points), Record(kBoard, 1, FloatPoints({0.5f}))});
    Channel().SetLastDetSaveFileName("3");
    Channel().SetRestoreRequest();
    CollectRestoreDataCadr(panel, table, Channel());
    ASSERT_EQ(table.CadrCount(), 1);
    EXPECT_EQ(table.Cadr(0).ValuesCount, kTextCadrValueCapacity);
    // Index 119 is the 120th point, with value 119.
    EXPECT_EQ(table.Cadr(0).Values[119], "119.00000");
    // The other 80 points were read and dropped: the next call reads the next record.
    EXPECT_EQ(Call(), std::vector<std::string>{Rs("0.50000")});
}

TEST_F(RestoreDataTest, WhichFileIsRead) {
    struct Case {
        const char* what;
        std::string lastName;
        std::vector<std::string> present;  // files with one record each, the value its number
        std::vector<std::string> first;    // entries of the first call
        bool result;
    };
    // Each file holds one record whose value is the file name's leading number, so the entry shows
    // which file was read. Case two shows 10.cnt chosen over 9.cnt, so names are compared as
    // numbers. In case three, x.cnt and 3.txt do not win over 2.cnt.
    const Case cases[] = {
        {"the last saved file", "2", {"2.cnt", "9.cnt"}, {Rs("2.00000")}, true},
        {"a missing last name takes the newest file", "5", {"2.cnt", "9.cnt", "10.cnt"}, {Rs("10.00000")}, true},
        {"no last name takes the newest file", "", {"2.cnt", "x.cnt", "3.txt"}, {Rs("2.00000")}, true},
        {"no data file ends the restore", "", {"3.txt"}, {}, false},
        {"a name that leaves the folder is refused", "../2", {"2.cnt"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The data folder is rebuilt per case so files from earlier cases do not count.
        std::filesystem::remove_all(root + "/mnt/mmc/Data");
        files->MakeDirectories("/mnt/mmc/Data");
        for (const std::string& name : c.present) {
            // atoi reads the leading digits: 10.cnt gives 10 and x.cnt gives 0.
            WriteDataFile(name, {Record(kBoard, 1, FloatPoints({static_cast<float>(std::atoi(name.c_str()))}))});
        }
        Channel().SetLastDetSaveFileName(c.lastName);
        Channel().SetRestoreRequest();
        // Starts opposite to the expected result, so the check shows that Call wrote it.
        bool result = !c.result;
        EXPECT_EQ(Call(&result), c.first);
        EXPECT_EQ(result, c.result);
        if (!c.result) {
            EXPECT_EQ(Channel().IsRestoreRequest(), 0);  // ended at once, not retried for ever
        }
        // Drains the remaining calls so the next case starts with no open restore.
        while (Channel().IsRestoreRequest() != 0) {
            Call();
        }
    }
}

TEST_F(RestoreDataTest, AnUnknownDetectorIsSkippedAndARecordCutShortEndsTheRestore) {
    Bytes cut = Record(kBoard, 3, FloatPoints({1.0f}));  // announces 3 points, holds 1
    // The first record's unique number 0x99 matches no detector, the second is kBoard's, and the
    // third is cut short.
    WriteDataFile("1.cnt", {Record(0x99, 2, FloatPoints({1.0f, 2.0f})), Record(kBoard, 1, FloatPoints({4.0f})), cut});
    Channel().SetLastDetSaveFileName("1");
    Channel().SetRestoreRequest();
    // The unknown detector's record takes a call of its own: nothing is sent and the request stays
    // set.
    EXPECT_EQ(Call(), std::vector<std::string>{});
    EXPECT_EQ(Channel().IsRestoreRequest(), 1);
    EXPECT_EQ(Call(), std::vector<std::string>{Rs("4.00000")});
    // The cut record ends the restore with nothing sent.
    EXPECT_EQ(Call(), std::vector<std::string>{});
    EXPECT_EQ(Channel().IsRestoreRequest(), 0);
}

TEST_F(RestoreDataTest, EveryRecordComesOutOnceWhereverTheReadsCutTheFile) {
    Bytes long200;
    for (int i = 0; i < 200; ++i) {
        const Bytes one = FloatPoints({static_cast<float>(i) / 4});
        long200.insert(long200.end(), one.begin(), one.end());
    }
    const Bytes cut = Record(kBoard, 3, FloatPoints({9.0f}));  // announces 3 points, holds 1
    WriteDataFile("4.cnt", {Record(kBoard, 1, FloatPoints({1.0f})), Record(kBoard, 2, FloatPoints({2.5f, -1.0f})),
                            Record(0x99, 1, FloatPoints({7.0f})), Record(kBoard, 0, {}), Record(kBoard, 200, long200),
                            Record(kBoard, 1, FloatPoints({0.5f})), cut});
    // The unknown record adds nothing, the long record appears as the "" the loop pushes, and the
    // cut record adds nothing.
    std::vector<std::string> expected{Rs("1.00000"), Rs("2.50000,-1.00000"), Rs(""), "", Rs("0.50000")};
    // One byte at a time, inside a head, at a record's end, shorter than the long record, the file whole.
    for (const size_t chunk : {size_t{1}, size_t{5}, size_t{12}, size_t{13}, size_t{500}, size_t{4096},
                               kRestoreChunkBytes}) {
        SCOPED_TRACE(chunk);
        Channel().SetLastDetSaveFileName("4");
        Channel().SetRestoreRequest();
        std::vector<std::string> got;
        // Capped at 20 calls, so a restore that never ends fails the test instead of hanging.
        for (int calls = 0; Channel().IsRestoreRequest() != 0 && calls < 20; ++calls) {
            ClearTextCadr(table);
            EXPECT_TRUE(CollectRestoreDataCadr(panel, table, Channel(), chunk));
            // Only the long record fills an entry to capacity; its 120th value is 119 / 4 = 29.75.
            if (table.CadrCount() == 1 && table.Cadr(0).ValuesCount == kTextCadrValueCapacity) {
                EXPECT_EQ(table.Cadr(0).Values[119], "29.75000");
                got.emplace_back();  // the long record, its 120 values checked here
                continue;
            }
            const std::vector<std::string> entries = TakeEntries();
            got.insert(got.end(), entries.begin(), entries.end());
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(Channel().IsRestoreRequest(), 0);
        EXPECT_EQ(Channel().IsRestoreFileOpened(), 0);
    }
}

TEST_F(RestoreDataTest, AnEmptyFileOrNoDataFolderEndsTheRestoreWithNothingSent) {
    struct Case {
        const char* what;
        bool folder;
        bool result;
    };
    const Case cases[] = {
        {"an empty data file", true, true},
        {"no data folder", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root + "/mnt/mmc/Data");
        if (c.folder) {
            files->MakeDirectories("/mnt/mmc/Data");
            // An empty file under the saved name; the expected result is true with nothing sent.
            WriteDataFile("6.cnt", {});
        }
        Channel().SetLastDetSaveFileName("6");
        Channel().SetRestoreRequest();
        // Starts opposite to the expected result, so the check shows that Call wrote it.
        bool result = !c.result;
        EXPECT_EQ(Call(&result), std::vector<std::string>{});
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Channel().IsRestoreRequest(), 0);
        EXPECT_EQ(Channel().IsRestoreFileOpened(), 0);
    }
}

// ---- file part ----

class FilePartTest : public frame_rig::FrameTest {
protected:
    void Fill(uint32_t count) {
        Bytes bytes(count);
        for (uint32_t i = 0; i < count; ++i) {
            // Byte i holds i + 1 cut to 8 bits, so the hex text shows the position: byte 1998 is
            // 1999 & 0xFF = 0xCF and byte 1999 is 0xD0.
            bytes[i] = static_cast<uint8_t>(i + 1);
        }
        // The send buffer is emptied first so it holds only these bytes.
        panel.Transfer().ClearSendBuffer();
        ASSERT_TRUE(panel.Transfer().AppendSendBuffer(bytes.data(), count));
    }
};

TEST_F(FilePartTest, TenBytesGoOutAsUpperCaseHexCountedInBytes) {
    Fill(10);
    // 0 asks for the first part.
    CollectFilePartCadr(panel, table, 0);
    ASSERT_EQ(table.CadrCount(), 1);
    const TextCadr& cadr = table.Cadr(0);
    EXPECT_EQ(frame_rig::Describe(cadr).substr(0, 10), "N/1/MSX/b=");
    // All bytes go into Values[0] as one uppercase hex string, two characters per byte.
    EXPECT_EQ(cadr.Values[0], "0102030405060708090A");
    // ValuesCount holds the byte count, not the number of strings.
    EXPECT_EQ(cadr.ValuesCount, 10u);
}

TEST_F(FilePartTest, TheFirstPartHoldsTwoThousandBytes) {
    Fill(4500);
    CollectFilePartCadr(panel, table, 0);
    ASSERT_EQ(table.CadrCount(), 1);
    // The 4500 bytes are cut to 2000 in the first part, which is 4000 hex characters.
    EXPECT_EQ(table.Cadr(0).ValuesCount, 2000u);
    ASSERT_EQ(table.Cadr(0).Values[0].size(), 4000u);
    EXPECT_EQ(table.Cadr(0).Values[0].substr(3996), "CFD0");  // bytes 1998 and 1999
}

TEST_F(FilePartTest, AnEmptyBufferGivesAnEmptyEntryNeverStaleBytes) {
    Fill(10);
    CollectFilePartCadr(panel, table, 0);
    ClearTextCadr(table);
    panel.Transfer().ClearSendBuffer();
    CollectFilePartCadr(panel, table, 0);
    ASSERT_EQ(table.CadrCount(), 1);
    // An empty buffer still gives one entry, with count 0 and an empty string rather than the
    // previous part's bytes.
    EXPECT_EQ(table.Cadr(0).ValuesCount, 0u);
    EXPECT_EQ(table.Cadr(0).Values[0], "");
}

TEST_F(FilePartTest, AFullTableTakesNoEntry) {
    Fill(10);
    // The table is already at capacity before the collector runs.
    FillTable(kTextCadrCapacity);
    CollectFilePartCadr(panel, table, 0);
    // The collector adds nothing, so the count stays at capacity.
    EXPECT_EQ(table.CadrCount(), kTextCadrCapacity);
}

}  // namespace restore_file_part_test
