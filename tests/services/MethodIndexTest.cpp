#include "services/MethodIndex.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/FakeMethodParams.h"
#include "files/MethodFiles.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "platform/FileSystem.h"
#include "platform/sim/CaptureConsole.h"

namespace {

// "file=listed name" for each entry, so a failure shows the whole list.
std::vector<std::string> Shown(const MethodIndex& index) {
    std::vector<std::string> shown;
    for (size_t i = 0; i < index.Count(); ++i) {
        shown.push_back(index.FileAt(i) + "=" + index.ListedName(i));
    }
    return shown;
}

// "file:text" for each entry, as a load by position reads it.
std::vector<std::string> Kept(const MethodIndex& index) {
    std::vector<std::string> kept;
    std::string file;
    std::string text;
    for (size_t i = 0; index.At(i, file, text); ++i) {
        kept.push_back(file + ":" + text);
    }
    EXPECT_TRUE(file.empty() && text.empty());
    return kept;
}

// A panel over one channel with its card in a scratch folder; the card's methods folder holds what each test
// writes before it builds the index, as the start-up does.
class MethodIndexTest : public ::testing::Test {
protected:
    MethodIndexTest() {
        char tmpl[] = "/tmp/methodindex-XXXXXX";
        root = ::mkdtemp(tmpl);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        std::filesystem::create_directories(root + kMethodsDir);
        CChannel channel(&rig.clock);
        channel.SetType(TYPE_CHAN);
        chrom.AddChannel(channel);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &rig.clock;
        panel.Wiring().fileSystem = files.get();
    }
    ~MethodIndexTest() override { std::filesystem::remove_all(root); }

    void WriteMethod(const std::string& file, const std::string& name) const {
        std::ofstream(root + kMethodsDir + file) << "[METHOD]\nName=" << name << "\n\n";
    }
    // What a listing of the card reads now, as the panel's index lists it.
    std::vector<std::string> OnTheCard() const {
        MethodIndex fresh;
        RescanMethodIndex(fresh, *files);
        return Shown(fresh);
    }
    // What each file on the card holds now.
    std::vector<std::string> KeptOnTheCard() const {
        MethodIndex fresh;
        RescanMethodIndex(fresh, *files);
        return Kept(fresh);
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig;
    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
    CChromatograph chrom;
    CPanel panel;
    files_test::FakeMethodParams params;
};

}  // namespace

// Built from the card: every entry of the folder in file-number order, as the lists have always shown it. A
// folder, a file without a name and one that cannot be read are listed under their file names but are no
// method of any name; a temporary file a power cut left is no entry; two files of one name give the later.
TEST_F(MethodIndexTest, BuiltFromTheCardInListingOrder) {
    WriteMethod("12", "Twelve");
    WriteMethod("3", "Three");
    WriteMethod("20", "Three");
    std::ofstream(root + kMethodsDir + "5") << "no header at all\n";
    std::filesystem::create_directories(root + kMethodsDir + "7");
    WriteMethod("notes", "Notes");
    std::ofstream(root + kMethodsDir + "~4.tmp") << "[METHOD]\nName=Half";
    MethodIndex& index = panel.GetMethodIndex();
    RescanMethodIndex(index, *files);
    EXPECT_EQ(Shown(index),
              (std::vector<std::string>{"3=Three", "5=5", "7=7", "12=Twelve", "20=Three", "notes=Notes"}));
    EXPECT_EQ(Shown(index), OnTheCard());
    EXPECT_EQ(index.FileOfName("Three"), "20");
    EXPECT_EQ(index.FileOfName("5"), "");
    EXPECT_EQ(index.FileOfName("7"), "");
    EXPECT_EQ(index.FileOfName("Half"), "");
    EXPECT_EQ(index.FileOfName(""), "");
    EXPECT_EQ(index.NameOfFile("12"), "Twelve");
    EXPECT_EQ(index.NameOfFile("7"), "");
    EXPECT_EQ(index.FileAt(6), "");
    EXPECT_EQ(index.ListedName(6), "");
    EXPECT_EQ(index.ListedNames(), (std::vector<std::string>{"Three", "5", "7", "Twelve", "Three", "Notes"}));
    // Each file's text is kept as it is on the card; the folder has none.
    EXPECT_EQ(Kept(index), (std::vector<std::string>{"3:[METHOD]\nName=Three\n\n", "5:no header at all\n", "7:",
                                                     "12:[METHOD]\nName=Twelve\n\n", "20:[METHOD]\nName=Three\n\n",
                                                     "notes:[METHOD]\nName=Notes\n\n"}));
}

// Every save, delete and clean through the unit's paths leaves the index, the texts it keeps included, as a
// fresh listing of the card would read it, and moves its generation on exactly when what it lists changed; a
// load by position reads what the card holds.
TEST_F(MethodIndexTest, SavesDeletesAndCleansKeepItAsTheCardIs) {
    WriteMethod("1", "A");
    WriteMethod("3", "C");
    std::filesystem::create_directories(root + kMethodsDir + "2");
    MethodIndex& index = panel.GetMethodIndex();
    RescanMethodIndex(index, *files);
    struct Case {
        const char* what;
        std::function<bool()> act;
        std::vector<std::string> listed;
        bool changes;
    };
    std::string file;
    const Case cases[] = {
        {"a new name takes the lowest free number", [&] { return SaveMethod(*files, "D", 0, panel, params, file); },
         {"1=A", "2=2", "3=C", "4=D"}, true},
        {"a name saved again rewrites its file (the lists stay, the text follows)",
         [&] { return SaveMethod(*files, "C", 0, panel, params, file); },
         {"1=A", "2=2", "3=C", "4=D"}, false},
        {"a delete by position", [&] { return DeleteMethod(*files, panel, 0); }, {"2=2", "3=C", "4=D"}, true},
        {"the freed number is taken again", [&] { return SaveMethod(*files, "E", 0, panel, params, file); },
         {"1=E", "2=2", "3=C", "4=D"}, true},
        {"a clean names the method after its file",
         [&] {
             CleanMethodFile(*files, index, "3");
             return true;
         },
         {"1=E", "2=2", "3=3", "4=D"}, true},
        {"a delete of the folder's position", [&] { return DeleteMethod(*files, panel, 1); },
         {"1=E", "3=3", "4=D"}, true},
        {"a delete past the end", [&] { return DeleteMethod(*files, panel, 9); }, {"1=E", "3=3", "4=D"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = index.Generation();
        ASSERT_TRUE(c.act());
        EXPECT_EQ(Shown(index), c.listed);
        EXPECT_EQ(Shown(index), OnTheCard());
        EXPECT_EQ(Kept(index), KeptOnTheCard());
        EXPECT_EQ(index.Generation() != before, c.changes);
    }
    EXPECT_EQ(index.FileOfName("D"), "4");
    EXPECT_FALSE(MethodExists(index, "A"));
}

// A save the card refuses leaves the index as it was; what the card holds is all the index lists.
TEST_F(MethodIndexTest, ARefusedSaveListsNothingNew) {
    WriteMethod("1", "A");
    MethodIndex& index = panel.GetMethodIndex();
    RescanMethodIndex(index, *files);
    files->SetWriteProtected(true);
    std::string file;
    EXPECT_FALSE(SaveMethod(*files, "B", 0, panel, params, file));
    EXPECT_EQ(Shown(index), std::vector<std::string>{"1=A"});
    EXPECT_EQ(Shown(index), OnTheCard());
}

// A card changed behind the index (another card, files copied in) is read again by a rescan; a rescan that
// finds what the index holds leaves its generation, so no list is built again for nothing.
TEST_F(MethodIndexTest, ARescanTakesTheCardAsItIsNow) {
    WriteMethod("1", "A");
    MethodIndex& index = panel.GetMethodIndex();
    RescanMethodIndex(index, *files);
    const uint64_t built = index.Generation();
    RescanMethodIndex(index, *files);
    EXPECT_EQ(index.Generation(), built);
    WriteMethod("1", "Renamed");
    WriteMethod("30", "Copied in");
    EXPECT_EQ(Shown(index), std::vector<std::string>{"1=A"});
    RescanMethodIndex(index, *files);
    EXPECT_NE(index.Generation(), built);
    EXPECT_EQ(Shown(index), (std::vector<std::string>{"1=Renamed", "30=Copied in"}));
    // A file changed under the same name lists the same, but its new text is taken.
    const uint64_t renamed = index.Generation();
    std::ofstream(root + kMethodsDir + "1") << "[METHOD]\nName=Renamed\n\n[CHANNEL]\nWaitingTime=3\n\n";
    RescanMethodIndex(index, *files);
    EXPECT_EQ(index.Generation(), renamed);
    EXPECT_EQ(Kept(index), KeptOnTheCard());
    std::filesystem::remove_all(root + "/mnt/mmc");
    RescanMethodIndex(index, *files);
    EXPECT_EQ(index.Count(), 0u);
}

// A writer thread tells the index where its writes land in any order: each file keeps its place by number.
TEST_F(MethodIndexTest, ChangesInAnyOrderKeepTheFileNumberOrder) {
    MethodIndex index;
    for (const char* file : {"10", "2", "x", "1", "02", "100"}) {
        index.Changed(file, std::string("M") + file, std::string("text of ") + file);
    }
    EXPECT_EQ(Shown(index), (std::vector<std::string>{"1=M1", "02=M02", "2=M2", "10=M10", "100=M100", "x=Mx"}));
    index.Removed("02");
    index.Removed("missing");
    index.Changed("x", "", "");
    index.Changed("2", "M2", "new text of 2");
    EXPECT_EQ(Shown(index), (std::vector<std::string>{"1=M1", "2=M2", "10=M10", "100=M100", "x=x"}));
    EXPECT_EQ(Kept(index), (std::vector<std::string>{"1:text of 1", "2:new text of 2", "10:text of 10",
                                                     "100:text of 100", "x:"}));
}
