/*
 * Checks MenuRefreshCurrent, which builds or keeps the rows of the tree's current node on each
 * keyboard pass, against the element model, boards, method index and a simulated USB stick. The
 * fixture wires the panel to a MenuTree and to a simulated file system in a temporary folder for
 * each process. Refresh sets tree.current, runs one pass and returns the node left current. The
 * previous argument decides the kind of pass: a different node means the node was just entered,
 * and the same node means a repeat pass. The tests show that method and firmware lists are built
 * only on entry or, for method lists, when the index changes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bus/Device.h"
#include "control/FirmwareRig.h"
#include "control/PanelBoardRig.h"
#include "files/MethodFiles.h"
#include "model/GasIndicator.h"
#include "model/ModelRig.h"
#include "model/Vaporizer.h"
#include "platform/FileSystem.h"
#include "platform/Clock.h"
#include "platform/Mutex.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimMounts.h"
#include "platform/sim/SimThreads.h"
#include "services/FileWriter.h"
#include "regulation/Detector.h"
#include "ui/Menu2.h"
#include "ui/MenuBuilder.h"
#include "ui/MenuCollectRig.h"
#include "ui/MenuRebuild.h"
#include "ui/MenuRedraw.h"
#include "ui/MenuSettingsCollect.h"
#include "ui/MenuTree.h"
#include "ui/MenuViewCollect.h"

namespace menu_refresh_test {

// Text numbers loaded for these tests, so titles read as "T" plus the number, as in "T431";
// TearDown is passed the same list.
const std::vector<int> kRefreshTexts = {0,   3,   21,  23,  24,  25,  47,  49,  59,  67,  77,  78,  124,
                                        127, 146, 150, 151, 152, 186, 212, 214, 215, 224, 429, 431, 433, 566, 569};

class MenuRefreshCurrentTest : public menu_collect_rig::CollectTest {
protected:
    void SetUp() override {
        CollectTest::SetUp();
        menu_collect_rig::LoadNumberedTexts(kRefreshTexts);
        // Gives the chromatograph a number apart from the 100-based numbers Channels gives its
        // channels.
        chrom.SetUniqueNumber(900);
        // The panel reaches the menu tree through its wiring, so the refresh works on this
        // fixture's tree.
        panel.Wiring().menu = &tree;
        // The process id keeps the folders of test processes running side by side apart; TearDown
        // removes the folder with everything written under it.
        dataDir = std::filesystem::temp_directory_path() / ("menu_refresh_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dataDir);
        files = std::make_unique<platform::sim::SimFileSystem>(dataDir.string());
        mounts = std::make_unique<platform::sim::SimMounts>(*files);
        // With the stick marked present, firmware files written under /mnt/usb are found by the
        // board menus.
        mounts->SetUsbStickPresent(true);
        panel.Wiring().fileSystem = files.get();
        panel.Wiring().mounts = mounts.get();
    }
    void TearDown() override {
        MenuClearChildren(&root);
        CollectTest::TearDown();
        menu_collect_rig::LoadNumberedTexts(kRefreshTexts, true);
        std::filesystem::remove_all(dataDir);
    }

    void Channels(uint8_t count) {
        // Channel c gets unique number 100 + c, so the channels differ in number from each other.
        panel.SetChannelCount(count);
        for (uint16_t c = 0; c < count; ++c) {
            chrom.GetChannel(c).SetUniqueNumber(100 + c);
        }
    }
    template <typename T>
    T* Named(T* element, const std::string& name) {
        // The element comes back so a Make call can be named inline, as AddDetector does.
        Numbered(element)->SetName(name);
        return element;
    }
    CDetector* AddDetector(const std::string& name) {
        auto* detector = Named(model_rig::Make<CDetector>(TYPE_DET), name);
        chrom.AddDetector(detector);
        return detector;
    }
    // A keyboard cycle's refresh on `node`, entered from `previous`.
    CMenu2* Refresh(CMenu2* node, CMenu2* previous) {
        // The pass works on tree.current, so it is set first; returning tree.current rather than
        // node shows the caller the node left current after the pass.
        tree.current = node;
        MenuRefreshCurrent(tree, previous, chrom, panel);
        return tree.current;
    }
    static std::vector<std::string> TitlesOf(CMenu2* node) {
        std::vector<std::string> titles;
        for (uint8_t i = 0; i < node->GetChildCount(); ++i) {
            titles.emplace_back(node->GetChild(i)->GetTitle());
        }
        return titles;
    }
    static bool HasLink(CMenu2* node) {
        for (uint8_t i = 0; i < node->GetChildCount(); ++i) {
            if (node->GetChild(i)->IsLink() != 0) {
                return true;
            }
        }
        return false;
    }
    CDevice& Board(uint16_t type, uint16_t subType, const std::string& serial) {
        // Each board gets address 0x600 plus the number of boards already added, so boards present
        // at the same time never share an address.
        CDevice& board = panel_rig::AddBoard<CDevice>(boards, type, 0x600 + static_cast<uint32_t>(boards.size()));
        board.SetSubType(subType);
        board.SetSerialNumber(serial);
        return board;
    }
    void StickFile(const std::string& name, const std::string& description) {
        // Each stick image is built for an amplifier of subtype 6 with hard version
        // kStickHardVersion, so boards set to that kind and version list it; the description
        // becomes the row title.
        firmware_rig::WriteFile(*files, "/mnt/usb/" + name,
                                firmware_rig::BoardImage(100, kBoardAmplifier, 6, kStickHardVersion, description + "\n"));
    }

    static constexpr uint16_t kStickHardVersion = 0x100;
    MenuTree tree;
    CMenu2& root = tree.Root();
    std::filesystem::path dataDir;
    std::unique_ptr<platform::sim::SimFileSystem> files;
    std::unique_ptr<platform::sim::SimMounts> mounts;
};

TEST_F(MenuRefreshCurrentTest, WithOneChannelTheDetectorKeyListsTheDetectorsWithTheirRows) {
    Channels(1);
    CDetector* detectors[] = {AddDetector("FID1"), AddDetector("FID2")};
    MenuBuilder(tree, panel);
    // Entered from the root menu, so the pass builds the section's rows.
    Refresh(tree.sectionDetectors, tree.menuRoot);

    // With one channel the section lists the detectors directly, followed by the T431 command row.
    ASSERT_EQ(TitlesOf(tree.sectionDetectors), (std::vector<std::string>{"FID1", "FID2", "T431"}));
    EXPECT_EQ(tree.sectionDetectors->GetChild(2)->GetParam(), 23);
    EXPECT_EQ(tree.sectionDetectors->GetChild(2)->IsCommand(), 1);
    for (uint8_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CMenu2 expected;
        MenuDetectorViewCollect(&expected, *detectors[i]);
        CMenu2* entry = tree.sectionDetectors->GetChild(i);
        const uint8_t rows = expected.GetChildCount();
        // Each entry holds its detector's view rows, then a link row and a back row, two more than
        // MenuDetectorViewCollect builds on its own.
        ASSERT_EQ(entry->GetChildCount(), rows + 2);
        CMenu2* link = entry->GetChild(rows);
        EXPECT_EQ(link->IsLink(), 1);
        ASSERT_NE(link->GetLink(), nullptr);
        // The link leads to the detector's node in the current method, found by type and equal
        // number.
        EXPECT_EQ(link->GetLink(), tree.currMethodElementNodes.Get(TYPE_DET, detectors[i]->GetEqualNumber()));
        // Parameter 2 is the way back, as at the end of the method nodes further down.
        EXPECT_EQ(entry->GetChild(rows + 1)->GetParam(), 2);
        MenuClearChildren(&expected);
    }
}

TEST_F(MenuRefreshCurrentTest, ALinkRowLosesATargetRebuiltBetweenTwoCycles) {
    Channels(1);
    AddDetector("FID1");
    MenuBuilder(tree, panel);
    Refresh(tree.sectionDetectors, tree.menuRoot);
    CMenu2* entry = tree.sectionDetectors->GetChild(0);
    CMenu2* link = entry->GetChild(static_cast<uint8_t>(entry->GetChildCount() - 2));
    ASSERT_NE(link->GetLink(), nullptr);

    // As the keyboard's pass does after a PC changed the channels, before the operator's next key.
    RebuildMenuChannels(tree, panel);
    EXPECT_EQ(link->GetLink(), nullptr);
    // A repeat pass on the same node is enough to renew the link rows, unlike the method and
    // firmware lists further down.
    Refresh(tree.sectionDetectors, tree.sectionDetectors);
    // The entry and its link row are fetched again rather than reused, since the pass may have
    // replaced them.
    entry = tree.sectionDetectors->GetChild(0);
    link = entry->GetChild(static_cast<uint8_t>(entry->GetChildCount() - 2));
    EXPECT_EQ(link->GetLink(), tree.currMethodElementNodes.Get(TYPE_DET, 0));
    EXPECT_NE(link->GetLink(), nullptr);
}

TEST_F(MenuRefreshCurrentTest, WithTwoChannelsTheDetectorKeyListsTheChannels) {
    Channels(2);
    AddDetector("FID1");
    CDetector* second = AddDetector("FID2");
    // The second detector is moved to channel 1, so each channel holds one detector and the
    // all-detectors row covers both.
    chrom.GetChannel(0).RemoveElement(second);
    chrom.GetChannel(1).AddElement(second);
    MenuBuilder(tree, panel);
    Refresh(tree.sectionDetectors, tree.menuRoot);

    // With two channels the section lists an all row, one "T3" row per channel numbered from 1,
    // then the command row.
    ASSERT_EQ(TitlesOf(tree.sectionDetectors), (std::vector<std::string>{"T215", "T3 1", "T3 2", "T431"}));
    EXPECT_EQ(std::string(tree.sectionDetectors->GetChild(0)->GetAltTitle()), "T47");
    EXPECT_EQ(std::string(tree.sectionDetectors->GetChild(2)->GetAltTitle()), "T1272.T47");
    // sectionNodes records the all row and each channel's row, indexed from 0.
    EXPECT_EQ(tree.sectionNodes[0].all, tree.sectionDetectors->GetChild(0));
    EXPECT_EQ(tree.sectionNodes[0].channels[1], tree.sectionDetectors->GetChild(2));

    // Entering the all row lists both detectors; entering channel 2's row lists only the detector
    // moved into it.
    CMenu2* all = Refresh(tree.sectionDetectors->GetChild(0), tree.sectionDetectors);
    EXPECT_EQ(TitlesOf(all), (std::vector<std::string>{"FID1", "FID2"}));
    CMenu2* channel = Refresh(tree.sectionDetectors->GetChild(2), tree.sectionDetectors);
    ASSERT_EQ(TitlesOf(channel), std::vector<std::string>{"FID2"});
    EXPECT_EQ(std::string(channel->GetChild(0)->GetAltTitle()), "T1272.FID2");
}

TEST_F(MenuRefreshCurrentTest, AGasIndicatorOutsideTheChannelsHasNoLinkRow) {
    Channels(1);
    auto* inChannel = Named(model_rig::Make<CGasIndicator>(TYPE_GI), "GI1");
    chrom.AddGasIndicator(inChannel);
    auto* outside = Named(model_rig::Make<CGasIndicator>(TYPE_GI), "GI2");
    chrom.AddGasIndicator(outside);
    // GI1 joins channel 0 and GI2 is taken out of it, so only GI1 is inside a channel.
    chrom.GetChannel(0).AddElement(inChannel);
    chrom.GetChannel(0).RemoveElement(outside);
    MenuBuilder(tree, panel);
    Refresh(tree.sectionPeripherals, tree.menuRoot);

    ASSERT_EQ(TitlesOf(tree.sectionPeripherals), (std::vector<std::string>{"GI1", "GI2"}));
    EXPECT_TRUE(HasLink(tree.sectionPeripherals->GetChild(0)));
    EXPECT_FALSE(HasLink(tree.sectionPeripherals->GetChild(1)));
}

TEST_F(MenuRefreshCurrentTest, TheConfigurationViewKeepsItsCursorOnTheSameElement) {
    Channels(1);
    auto* first = Named(model_rig::Make<CVaporizer>(TYPE_VAP), "V1");
    chrom.AddVaporizer(first);
    auto* second = Named(model_rig::Make<CVaporizer>(TYPE_VAP), "V2");
    chrom.AddVaporizer(second);
    MenuBuilder(tree, panel);
    Refresh(tree.menuConfig, tree.menuRoot);
    // The cursor on the second vaporizer, on the screen's second row.
    uint8_t at = 0;
    // Finds the row of the second vaporizer by its unique number.
    while (at < tree.menuConfig->GetChildCount() && tree.menuConfig->GetChild(at)->GetNumber() != Uid(*second)) {
        ++at;
    }
    ASSERT_LT(at, tree.menuConfig->GetChildCount());
    // CurrentChild is row top + cursor row - 1, so top at - 1 with cursor row 2 puts the cursor on
    // row at.
    tree.menuConfig->SetTop(static_cast<uint8_t>(at - 1));
    tree.menuConfig->SetCursorRow(2);
    ASSERT_EQ(tree.menuConfig->CurrentChild()->GetNumber(), Uid(*second));

    // Detectors come before vaporizers in the view.
    AddDetector("D1");
    AddDetector("D2");
    // The two detectors push the vaporizer down two rows; the repeat pass keeps CurrentChild on
    // the same unique number.
    Refresh(tree.menuConfig, tree.menuConfig);
    EXPECT_EQ(std::string(tree.menuConfig->GetChild(0)->GetTitle()), "D1");
    ASSERT_NE(tree.menuConfig->CurrentChild(), nullptr);
    EXPECT_EQ(tree.menuConfig->CurrentChild()->GetNumber(), Uid(*second));

    // Its settings node is the one the refresh fills with the vaporizer's settings.
    CMenu2* settings = tree.settingsElementNodes.Get(TYPE_VAP, second->GetEqualNumber());
    // The configuration view's rows are the settings nodes themselves, so the current child is the
    // node the next refresh fills.
    ASSERT_EQ(settings, tree.menuConfig->CurrentChild());
    Refresh(settings, tree.menuConfig);
    CMenu2 expected;
    // A separate collect for the same vaporizer gives the row count the refreshed node must match.
    MenuVaporizerSettingsCollect(&expected, 0, *second, panel);
    EXPECT_EQ(settings->GetChildCount(), expected.GetChildCount());
    EXPECT_GT(settings->GetChildCount(), 0);
    MenuClearChildren(&expected);
}

TEST_F(MenuRefreshCurrentTest, NewMethodNodesListTheChannelsElementsAndEndByKind) {
    Channels(1);
    CTap* tap = Named(AddNumberedTap(0), "TAP");
    CDetector* detector = AddDetector("FID");
    MenuBuilder(tree, panel);
    Refresh(tree.menuNewMethod, tree.menuMethods);
    CMenu2* channel = tree.newMethodChannelNodes[0];
    ASSERT_NE(channel, nullptr);
    Refresh(channel, tree.menuNewMethod);
    // Times and blowing of the new method, then detectors before taps, then the way back.
    ASSERT_EQ(channel->GetChildCount(), 3 + 2 + 1);
    EXPECT_EQ(channel->GetChild(0)->GetClass(), 4);
    EXPECT_EQ(channel->GetChild(0)->GetParam(), 203);
    EXPECT_EQ(channel->GetChild(2)->GetParam(), 210);
    EXPECT_EQ(std::string(channel->GetChild(3)->GetTitle()), "FID");
    EXPECT_EQ(std::string(channel->GetChild(4)->GetTitle()), "TAP");
    EXPECT_EQ(channel->GetChild(5)->GetParam(), 2);

    struct Case {
        CElement* element;
        int32_t last;
        int32_t beforeLast;
    };
    // Element nodes end by kind: a detector's with parameter 4 then 2, a tap's with 2 then 4.
    for (const Case& c : {Case{detector, 2, 4}, Case{tap, 4, 2}}) {
        SCOPED_TRACE(c.element->GetName());
        // Nodes are found by type and equal number, the same key the link rows use.
        CMenu2* node = tree.newMethodElementNodes.Get(c.element->GetType(), c.element->GetEqualNumber());
        ASSERT_NE(node, nullptr);
        Refresh(node, channel);
        const uint8_t count = node->GetChildCount();
        ASSERT_GE(count, 2);
        EXPECT_EQ(node->GetChild(count - 2)->GetParam(), c.beforeLast);
        EXPECT_EQ(node->GetChild(count - 1)->GetParam(), c.last);
    }
}

TEST_F(MenuRefreshCurrentTest, MethodFileListsOfferEveryFileByItsIndex) {
    // Two method files on the card, each with its own name line; RescanMethodIndex reads them into
    // the index the menus list.
    for (const char* file : {"1", "2"}) {
        const std::string text = std::string("[METHOD]\nName=Method ") + file + "\n";
        firmware_rig::WriteFile(*files, std::string("/mnt/mmc/Methods/") + file,
                                std::vector<uint8_t>(text.begin(), text.end()));
    }
    RescanMethodIndex(panel.GetMethodIndex(), *files);  // as the start-up reads the card
    MenuBuilder(tree, panel);
    struct Case {
        CMenu2* node;
        int32_t command;
    };
    // Load lists use command 20 and delete lists command 18, with one command row per file and the
    // file's index in sub.
    for (const Case& c : {Case{tree.menuLoadMethod, 20}, Case{tree.menuDeleteMethod, 18}}) {
        SCOPED_TRACE(c.command);
        Refresh(c.node, tree.menuMethods);
        ASSERT_EQ(c.node->GetChildCount(), 2);
        for (uint8_t i = 0; i < 2; ++i) {
            CMenu2* row = c.node->GetChild(i);
            EXPECT_EQ(std::string(row->GetTitle()), MethodName(*files, i));
            EXPECT_EQ(row->GetParam(), c.command);
            EXPECT_EQ(row->GetSub(), i);
            EXPECT_EQ(row->IsCommand(), 1);
        }
    }
    // Makes sure the two titles checked above really differ, so a swapped order would fail.
    EXPECT_NE(MethodName(*files, 0), MethodName(*files, 1));
}

// Standing on a method list, the keyboard's passes show the index and touch no file: with the card's methods
// folder gone the list stays, and its rows are the ones built on entry. A save (the index moves on) or a new
// entry builds the list again.
TEST_F(MenuRefreshCurrentTest, AMethodListIsBuiltOnEntryAndWhenTheIndexChangesOnly) {
    // The index is filled directly, with no file on the card behind it.
    panel.GetMethodIndex().Changed("1", "Method 1", {});
    panel.GetMethodIndex().Changed("2", "Method 2", {});
    MenuBuilder(tree, panel);
    for (CMenu2* node : {tree.menuLoadMethod, tree.menuDeleteMethod}) {
        Refresh(node, tree.menuMethods);
        ASSERT_EQ(TitlesOf(node), (std::vector<std::string>{"Method 1", "Method 2"}));
        // A mark on a row outlives the passes only when they build nothing.
        node->GetChild(0)->SetTitle("marked");
        // Deleting the mount folders leaves the index as the only source the list could come from.
        std::filesystem::remove_all(dataDir / "mnt");
        for (int pass = 0; pass < 3; ++pass) {
            Refresh(node, node);
        }
        EXPECT_EQ(TitlesOf(node), (std::vector<std::string>{"marked", "Method 2"}));
        // A change in the index makes the next repeat pass build the list again, dropping the mark
        // and adding Method 3.
        panel.GetMethodIndex().Changed("3", "Method 3", {});
        Refresh(node, node);
        EXPECT_EQ(TitlesOf(node), (std::vector<std::string>{"Method 1", "Method 2", "Method 3"}));
        panel.GetMethodIndex().Removed("3");
        node->GetChild(0)->SetTitle("marked");
        // After the removal, an entry from the methods menu lists two rows again and the mark is
        // gone.
        Refresh(node, tree.menuMethods);
        EXPECT_EQ(TitlesOf(node), (std::vector<std::string>{"Method 1", "Method 2"}));
    }
}

TEST_F(MenuRefreshCurrentTest, LongFirmwareDescriptionsKeepTheirEnd) {
    struct Case {
        std::string description;
        std::string title;
    };
    // Titles fit 19 columns: a 19-letter description stays whole, and a longer one becomes ".."
    // plus its last 17 characters, so 20 letters drop A to C and 25 drop A to H.
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRS"},
        {"ABCDEFGHIJKLMNOPQRST", "..DEFGHIJKLMNOPQRST"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "..IJKLMNOPQRSTUVWXY"},
    };
    Board(kBoardAmplifier, 6, "S").SetHardVersion(kStickHardVersion);
    MenuBuilder(tree, panel);
    Refresh(tree.menuBoards, tree.menuRoot);
    // Index 0 is the first board added, the only one here.
    CMenu2* usb = tree.usbProgrammingNodes.Get(0);
    ASSERT_NE(usb, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // Each case rewrites a.prg and enters the node again, so the row is read afresh.
        StickFile("a.prg", c.description);
        Refresh(usb, tree.menuBoards);
        ASSERT_EQ(usb->GetChildCount(), 1);
        EXPECT_EQ(std::string(usb->GetChild(0)->GetTitle()), c.title);
    }
}

TEST_F(MenuRefreshCurrentTest, TheFirmwareListIsReadOnEntryOnly) {
    Board(kBoardPowerModule, 0, "P");
    Board(kBoardAmplifier, 6, "S").SetHardVersion(kStickHardVersion);
    MenuBuilder(tree, panel);
    Refresh(tree.menuBoards, tree.menuRoot);
    // Index 1 is the amplifier S, the second board added.
    CMenu2* usb = tree.usbProgrammingNodes.Get(1);
    ASSERT_NE(usb, nullptr);
    StickFile("a.prg", "first");
    Refresh(usb, tree.menuBoards);
    ASSERT_EQ(TitlesOf(usb), std::vector<std::string>{"first"});
    // The row holds board number 1, parameter 24 and the file's position 0 in sub, under class
    // TYPE_NULL.
    CMenu2* row = usb->GetChild(0);
    EXPECT_EQ(row->GetClass(), TYPE_NULL);
    EXPECT_EQ(row->GetNumber(), 1);
    EXPECT_EQ(row->GetParam(), 24);
    EXPECT_EQ(row->GetSub(), 0);

    // A file added while standing on the node stays unlisted through repeat passes, and the same
    // row object remains.
    StickFile("b.prg", "second");
    for (int cycle = 0; cycle < 3; ++cycle) {
        Refresh(usb, usb);
    }
    EXPECT_EQ(usb->GetChildCount(), 1);
    EXPECT_EQ(usb->GetChild(0), row);

    // Entering again from the parent reads the stick anew and lists both files.
    Refresh(usb, usb->GetParent());
    EXPECT_EQ(usb->GetChildCount(), 2);
}

// With the card's worker running, the stick is mounted and read there, without the model's lock: the node
// stays empty on the pass that enters it and shows the list of the board it stands on, once, on the first
// pass after the worker has read it.
TEST_F(MenuRefreshCurrentTest, TheFirmwareListComesOnAPassAfterTheWorkerReadTheStick) {
    Board(kBoardAmplifier, 6, "A").SetHardVersion(kStickHardVersion + 1);
    Board(kBoardAmplifier, 6, "S").SetHardVersion(kStickHardVersion);
    firmware_rig::WriteFile(*files, "/mnt/usb/other.prg",
                            firmware_rig::BoardImage(100, kBoardAmplifier, 6, kStickHardVersion + 1, "other\n"));
    StickFile("a.prg", "first");
    MenuBuilder(tree, panel);
    Refresh(tree.menuBoards, tree.menuRoot);
    CMenu2* left = tree.usbProgrammingNodes.Get(0);
    CMenu2* usb = tree.usbProgrammingNodes.Get(1);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(usb, nullptr);
    platform::Mutex model{platform::Mutex::Rank::Main, "mainMutex"};
    // The lock check makes the simulated file system record each call made while the caller holds
    // this mutex; the last line requires that none were made.
    files->SetLockCheck([&model] { return model.HeldByCaller(); });
    platform::SteadyClock clock;
    platform::sim::SimThreads threads;
    // Once the file writer runs, stick reads move to its worker, with the model mutex guarding the
    // handover.
    ASSERT_TRUE(panel.GetFileWriter().Start(clock, threads, model));
    {
        std::lock_guard<platform::Mutex> pass(model);
        Refresh(left, tree.menuBoards);
        Refresh(usb, tree.menuBoards);
        // The worker hands its list over under the lock, which this pass holds.
        EXPECT_EQ(usb->GetChildCount(), 0);
    }
    panel.GetFileWriter().Stop();  // both boards' lists are read and handed over
    {
        std::lock_guard<platform::Mutex> pass(model);
        // The first pass after the handover fills the node with board S's list; other.prg, built
        // for the other hard version, is not in it.
        Refresh(usb, usb);
        ASSERT_EQ(TitlesOf(usb), std::vector<std::string>{"first"});
        CMenu2* row = usb->GetChild(0);
        EXPECT_EQ(row->GetSub(), 0);
        // A further pass leaves the row object as it was: the list is handed over once and not
        // built again.
        Refresh(usb, usb);
        EXPECT_EQ(usb->GetChild(0), row);
    }
    // The message after << is evaluated only when the expectation fails, so front() is only
    // reached on a list with entries.
    EXPECT_TRUE(files->LockedCalls().empty()) << files->LockedCalls().front();
}

TEST_F(MenuRefreshCurrentTest, BoardVersionsAreCutByTheBoardsKind) {
    struct Case {
        uint16_t type;
        uint16_t subType;
        std::string version;
        std::string shown;
    };
    const std::string digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Each kind shows its version from its own start index, and a version below the kind's minimum
    // length shows text 152 instead: for a power module the start is 13, so 13 characters give
    // T152, 14 give D, and all 36 give the 16 characters from index 13.
    const Case cases[] = {
        {kBoardPowerModule, 0, digits.substr(0, 13), "T152"},
        {kBoardPowerModule, 0, digits.substr(0, 14), "D"},
        {kBoardPowerModule, 0, digits, digits.substr(13, 16)},
        {kBoardAmplifier, 0, digits.substr(0, 14), "T152"},
        {kBoardAmplifier, 0, digits, digits.substr(14, 10)},
        {kBoardAmplifier, 4, digits.substr(0, 5), "4"},
        {kBoardAmplifier, 8, digits.substr(0, 15), "T152"},
        {kBoardAmplifier, 8, digits.substr(0, 16), "DEF"},
        {kBoardGasModule, 0, digits.substr(0, 11), "T152"},
        {kBoardGasModule, 0, digits, digits.substr(11, 10)},
        {kBoardFuncRegulator, 0, digits.substr(0, 20), "J"},
        {kBoardFuncRegulator, 1, digits.substr(0, 22), "T152"},
        {kBoardFuncRegulator, 1, digits, digits.substr(22, 8)},
    };
    MenuBuilder(tree, panel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version + " of type " + std::to_string(c.type) + "." + std::to_string(c.subType));
        // One board at a time, so the info menu holds its first row and this board's entry.
        boards.clear();
        Board(c.type, c.subType, "S").SetVersion(c.version);
        // Entered from the root each time, so the info menu is built for the new board.
        Refresh(tree.menuInfo, tree.menuRoot);
        ASSERT_EQ(tree.menuInfo->GetChildCount(), 2);
        CMenu2* entry = tree.menuInfo->GetChild(1);
        ASSERT_EQ(entry->GetChildCount(), 1);
        EXPECT_EQ(std::string(entry->GetChild(0)->GetTitle()), c.shown);
    }
}

TEST_F(MenuRefreshCurrentTest, AuxiliaryBoardsShowTheirShortVersionAndTcdBoardsTheirRange) {
    MenuBuilder(tree, panel);
    Board(kBoardAux, 0, "U");
    // Aux U has no short version and shows T152 as its version row; V shows "v1.2".
    Board(kBoardAux, 0, "V").SetShortVersion("v1.2");
    CDevice& tcd = Board(kBoardAmplifier5, 0, "W");
    tcd.SetVersion(std::string(19, 'x'));
    auto* detector = Named(model_rig::Make<CDetector>(TYPE_DET), "TCD");
    // The detector shares the board's unique number; with TCD type 1 the board's row reads
    // "T59-100 W".
    detector->SetUniqueNumber(tcd.GetBoardUniqueNumber());
    detector->SetTCDType(1);
    chrom.AddDetector(detector);
    Refresh(tree.menuInfo, tree.menuRoot);
    ASSERT_EQ(TitlesOf(tree.menuInfo), (std::vector<std::string>{"T214", "T566 U", "T566 V", "T59-100 W"}));
    EXPECT_EQ(std::string(tree.menuInfo->GetChild(1)->GetChild(0)->GetTitle()), "T152");
    EXPECT_EQ(std::string(tree.menuInfo->GetChild(2)->GetChild(0)->GetTitle()), "v1.2");
    EXPECT_EQ(std::string(tree.menuInfo->GetChild(3)->GetChild(0)->GetTitle()), "x");
}

TEST_F(MenuRefreshCurrentTest, ACurrentMethodChannelMarksTheCommonModification) {
    Channels(1);
    AddDetector("FID1");
    MenuBuilder(tree, panel);
    CMenu2* channel = tree.currMethodChannelNodes[0];
    ASSERT_NE(channel, nullptr);
    const uint8_t before = channel->GetChildCount();
    // The flag is cleared first so the assertion shows that this pass set it.
    tree.fl_modifyMethodCommon = 0;
    Refresh(channel, tree.menuCurrMethod);
    EXPECT_EQ(tree.fl_modifyMethodCommon, 1);
    // Marking the modification adds no row to the channel node.
    EXPECT_EQ(channel->GetChildCount(), before);
    // Its detector's method node now ends with the silent save and the way back.
    CMenu2* element = tree.currMethodElementNodes.Get(TYPE_DET, 0);
    ASSERT_NE(element, nullptr);
    Refresh(element, channel);
    const uint8_t count = element->GetChildCount();
    ASSERT_GE(count, 2);
    EXPECT_EQ(element->GetChild(count - 2)->GetParam(), 4);
    EXPECT_EQ(element->GetChild(count - 1)->GetParam(), 2);
}

}  // namespace menu_refresh_test
