// Every reader of the card with something else where its file belongs: a folder of the file's name (which a
// stream throws on), an empty file and random bytes. None of them may end the unit; a folder reads as a
// missing file does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "control/PanelRig.h"
#include "files/ConfigFile.h"
#include "files/FakeMethodParams.h"
#include "files/LanguageFiles.h"
#include "files/MethodFiles.h"
#include "files/SchemeFile.h"
#include "files/StartupFiles.h"

namespace file_in_the_way_test {
namespace {

// Runs each card reader against something else placed where its file belongs. Place puts a folder,
// an empty file or 4096 fixed random bytes at a unit path, mapped by Host under the test's root.
// Readers lists each reader with its path as a call that returns the reader's answer. The main
// test first reads with nothing at the path, then requires a folder to give that same answer
// without throwing, and the other two kinds only not to throw. Two more tests cover a folder among
// the method files and one in place of the board list.
enum class InTheWay { Folder, Empty, Bytes };

class FileInTheWayTest : public panel_rig::PanelRig {
protected:
    void SetUp() override {
        PanelRig::SetUp();
        // Readers such as ReadPeriferyConfig take only the panel, so the panel is wired to the
        // card here.
        panel.Wiring().fileSystem = files.get();
        // The method readers list this folder, so it must exist before they run.
        ASSERT_TRUE(files->MakeDirectories(kMethodsDir));
    }

    // Maps a unit path onto the host file system under the test's root.
    std::string Host(const std::string& unitPath) const { return root.string() + unitPath; }

    void Place(const std::string& unitPath, InTheWay what) const {
        const std::string host = Host(unitPath);
        // Whatever an earlier call placed is removed first, so each kind starts from an empty
        // spot.
        std::filesystem::remove_all(host);
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        if (what == InTheWay::Folder) {
            // The folder is given a subfolder so that it is not empty.
            std::filesystem::create_directories(host + "/inner");
            return;
        }
        // Opening the stream creates the file; with nothing written to it, it stays empty.
        std::ofstream out(host, std::ios::binary);
        if (what == InTheWay::Bytes) {
            // A fixed seed gives the same bytes on every run, so a failure repeats.
            std::mt19937 random(85);
            for (int i = 0; i < 4096; ++i) {
                out.put(static_cast<char>(random() & 0xFF));
            }
        }
    }

    struct Reader {
        const char* what;
        std::string path;
        std::function<bool()> read;  // the reader's answer (true for one that answers nothing)
    };

    std::vector<Reader> Readers() {
        // Wraps calls that give no single answer so they always answer true; for them, only not
        // throwing is checked.
        const auto answer = [](auto read) {
            return [read] {
                read();
                return true;
            };
        };
        // Several readers share a path, such as the four that use CONFIGS/1.ini, so each path is
        // cleared after its reader.
        return {
            {"internal-device list", "/mnt/mmc/config.ini",
             [this] {
                 std::vector<uint32_t> numbers;
                 return ReadInternalDeviceList(*files, numbers, panel);
             }},
            {"settings", "/mnt/mmc/SETTINGS/1.ini", [this] { return ReadSettings(*files, panel, 0); }},
            {"stick's settings", "/mnt/usb/SETTINGS/1.ini", [this] { return ReadSettings(*files, panel, 1); }},
            {"language file", "/root/Langs/rus.ini",
             answer([this] {
                 LanguageTable table;
                 LoadLanguageFile(table, *files, "rus.ini");
                 LanguageNameAt(*files, 0);
             })},
            {"architecture switch", "/mnt/mmc/Archs/2.ini", [this] { return ReadArchitecture(*files, chrom, panel, 0); }},
            {"architecture", "/mnt/mmc/Archs/1.ini", [this] { return ReadArchitecture(*files, chrom, panel, 0); }},
            {"counters", "/mnt/mmc/Archs/3.ini", [this] { return ReadCounters(*files, chrom, panel); }},
            {"existing elements", "/mnt/mmc/Archs/4.ini", [this] { return ReadExistElements(*files, chrom, panel); }},
            {"configuration", "/mnt/mmc/CONFIGS/1.ini", [this] { return ReadConfig(*files, chrom, panel, 0, 1); }},
            {"configuration of an accessory", "/mnt/mmc/CONFIGS/1.ini",
             [this] { return ReadPeriferyConfig(chrom, panel, 1, 2); }},
            {"configuration of a tap", "/mnt/mmc/CONFIGS/1.ini", [this] { return ReadTapConfig(chrom, panel, 0); }},
            {"configuration of a heater", "/mnt/mmc/CONFIGS/1.ini",
             [this] { return ReadThermElementConfig(chrom, panel, 0); }},
            {"method by name", "/mnt/mmc/Methods/1",
             [this] { return MethodExists(*files, "x") || !MethodFileOfName(*files, "x").empty(); }},
            {"method load", "/mnt/mmc/Methods/1",
             answer([this] {
                 ReadMethod(*files, "1", chrom, panel, params);
                 RescanMethodIndex(panel.GetMethodIndex(), *files);
                 ReadMethodByIndex(0, chrom, panel, params, 4);
                 ReadPeriferyMethod(*files, "1", chrom, params, 0xFFFF);
             })},
            {"newest method", "/mnt/mmc/Methods/1", [this] { return MethodNameOfFile(*files, NewestMethodFile(*files)) == ""; }},
            {"scheme", "/mnt/mmc/Scheme/1.sch", [this] { return ReadScheme(files.get(), panel); }},
        };
    }

    files_test::FakeMethodParams params;
};

TEST_F(FileInTheWayTest, AFolderReadsAsAMissingFileAndNoContentStopsAReader) {
    for (const Reader& reader : Readers()) {
        SCOPED_TRACE(reader.what);
        std::filesystem::remove_all(Host(reader.path));
        // Reading with nothing at the path gives the answer that a missing file produces.
        const bool missing = reader.read();
        Place(reader.path, InTheWay::Folder);
        // The flag starts opposite to that answer, so a read that throws leaves the two unequal
        // and the check fails.
        bool folder = !missing;
        EXPECT_NO_THROW(folder = reader.read());
        EXPECT_EQ(folder, missing);
        for (InTheWay what : {InTheWay::Empty, InTheWay::Bytes}) {
            Place(reader.path, what);
            EXPECT_NO_THROW(reader.read());
        }
        // The path is cleared for the next reader, since several readers use the same file.
        std::filesystem::remove_all(Host(reader.path));
    }
}

// A folder among the methods is listed as a file that cannot be read, by its name; the methods around it
// are listed, named and found as ever.
TEST_F(FileInTheWayTest, AFolderAmongTheMethodsIsListedByItsName) {
    std::ofstream(Host("/mnt/mmc/Methods/1")) << "[METHOD]\nName=First\n\n";
    Place("/mnt/mmc/Methods/2", InTheWay::Folder);
    std::ofstream(Host("/mnt/mmc/Methods/3")) << "[METHOD]\nName=Third\n\n";
    // The folder named 2 is counted among the methods.
    ASSERT_EQ(MethodCount(*files), 3u);
    EXPECT_EQ(MethodName(*files, 0), "First");
    // No name can be read from inside a folder, so it is listed by its file name.
    EXPECT_EQ(MethodName(*files, 1), "2");
    EXPECT_EQ(MethodName(*files, 2), "Third");
    EXPECT_EQ(MethodFileOfName(*files, "Third"), "3");
    EXPECT_TRUE(MethodExists(*files, "First"));
    std::string file;
    ASSERT_TRUE(MethodFileForName(*files, "New", file));
    // A new method takes the number after the highest, 4, because the folder still occupies 2.
    EXPECT_EQ(file, "4");
}

// The list of the boards found last is the card's first read: a folder there is no faulty card, so the saves
// of the run still count.
TEST_F(FileInTheWayTest, AFolderInPlaceOfTheBoardListIsNoCardError) {
    Place("/mnt/mmc/config.ini", InTheWay::Folder);
    std::vector<uint32_t> numbers{5};
    EXPECT_FALSE(ReadInternalDeviceList(*files, numbers, panel));
    EXPECT_TRUE(numbers.empty());
    EXPECT_EQ(panel.Status().IsSDCardError(), 0);
    // The read fails, empties the numbers and reports the reason, yet the card is not marked
    // faulty.
    EXPECT_TRUE(console.Contains("/mnt/mmc/config.ini Don't opened\nIs a directory\n"));
    // Its rewrite fails, and says why.
    EXPECT_FALSE(WriteConfig(*files, boards));
    EXPECT_TRUE(console.Contains("WriteConfig: File not opened\nCannot write /mnt/mmc/config.ini: Is a directory\n"));
}

}  // namespace
}  // namespace file_in_the_way_test
