// The keys on the whole menu tree while a PC changes the configuration under them: the keyboard's node and
// the parent of an open list screen stay nodes of the tree, and after a rebuild they are the nodes of the
// same place where those still exist.
#include <gtest/gtest.h>

#include <string>

#include "control/PanelRig.h"
#include "params/ParamAccess.h"
#include "params/ParamValue.h"
#include "platform/sim/SimI2CBus.h"
#include "ui/I2CPanel.h"
#include "ui/KeyBoard.h"
#include "ui/KeyDispatch.h"
#include "ui/MenuFactories.h"
#include "ui/Menu2.h"
#include "ui/MenuTree.h"

namespace menu_under_keys_test {

// The chromatograph's parameter a PC writes as "ChanCount=".
constexpr uint32_t kParamChanCount = 71;
// The first PC's source word.
constexpr ParamSource kFirstPc = 1;
// A channel's message: "press the start key".
constexpr uint32_t kMessagePressStart = 1405;

class MenuUnderKeysTest : public panel_rig::PanelRig {
protected:
    void SetUp() override {
        PanelRig::SetUp();
        chrom.SetUniqueNumber(0);
        SetPanelI2CBus(&i2c);
        panel.Wiring().fileSystem = files.get();
        panel.Status().StartWork();
        panel.Settings().SetFullEditFlag(1);
        keyboard.SetPanel(&panel);
        panel.Wiring().menu = &tree;
        keyboard.BuildMenu();
    }
    void TearDown() override {
        panel.Wiring().menu = nullptr;
        SetPanelI2CBus(nullptr);
        PanelRig::TearDown();
    }

    void Press(uint8_t key) {
        ASSERT_TRUE(i2c.PushKey(key));
        keyboard.ReadKeys();
    }
    // A keyboard pass without a key.
    void Pass() { keyboard.ReadKeys(); }
    // As a PC writes a row of the settings frame (its link thread holds mainMutex, as the keys do).
    void PcWrites(uint32_t param, const std::string& value) {
        SetParametr(panel, 0, chrom.GetUniqueNumber(), param, 0, ParamValue::Text(value), kFirstPc);
    }
    // METHOD, the current method, the channel at `position`.
    void IntoChannelsCurrentMethod(uint8_t position) {
        Press(KB_KEY_METHOD);
        Press(KB_KEY_DOWN);
        Press(KB_KEY_ENTER);
        ASSERT_EQ(Current(), tree.menuCurrMethod);
        for (uint8_t i = 0; i < position; ++i) {
            Press(KB_KEY_DOWN);
        }
        Press(KB_KEY_ENTER);
        ASSERT_EQ(Current(), tree.currMethodChannelNodes[position]);
    }
    CMenu2* Current() const { return keyboard.GetCurrMenu(); }

    platform::sim::SimI2CBus i2c;
    CKeyBoard keyboard;
    MenuTree& tree = keyboard.Menu();
};

TEST_F(MenuUnderKeysTest, AChannelCountWrittenWhileTheOperatorIsInAChannelsCurrentMethodLeavesHimOnALiveNode) {
    ASSERT_NO_FATAL_FAILURE(IntoChannelsCurrentMethod(0));
    CMenu2* const channel = Current();
    ASSERT_EQ(channel->GetCursorRow(), 1);

    PcWrites(kParamChanCount, "1");
    Press(KB_KEY_DOWN);

    // The count it had: nothing was rebuilt, and the key moved the cursor on the operator's node.
    EXPECT_EQ(Current(), channel);
    EXPECT_EQ(tree.currMethodChannelNodes[0], channel);
    EXPECT_EQ(channel->GetParent(), tree.menuCurrMethod);
    EXPECT_EQ(channel->GetCursorRow(), 2);
}

// The write only raises the change; the keyboard's next pass rebuilds the method menus and puts the operator
// back on the node of the same place, or on the nearest one that still exists.
TEST_F(MenuUnderKeysTest, AfterAChannelCountChangeTheOperatorStaysWhereHisPlaceStillExists) {
    struct Case {
        const char* what;
        uint8_t channelsBefore;
        uint8_t standsIn;
        const char* written;
        bool staysInAChannel;
    };
    const Case cases[] = {
        {"channel 1 of 1, a second one added", 1, 0, "2", true},
        {"channel 1 of 2, the second one gone", 2, 0, "1", true},
        {"channel 2 of 2, itself gone", 2, 1, "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel.SetChannelCount(c.channelsBefore);
        keyboard.BuildMenu();
        tree.current = &tree.Root();
        ASSERT_NO_FATAL_FAILURE(IntoChannelsCurrentMethod(c.standsIn));
        CMenu2* const before = Current();
        const std::string title = before->GetTitle();
        CMenu2* const menuBefore = tree.menuCurrMethod;
        // A row of the test's own marks the node: a rebuilt one is made afresh without it. (Its address may come
        // back for the new node, so the address tells nothing.)
        MakeMenuItem(before, "marker");
        const auto marked = [](CMenu2* node) {
            for (uint8_t i = 0; i < node->GetChildCount(); ++i) {
                if (std::string(node->GetChild(i)->GetTitle()) == "marker") {
                    return true;
                }
            }
            return false;
        };

        PcWrites(kParamChanCount, c.written);
        EXPECT_EQ(Current(), before);
        EXPECT_EQ(tree.currMethodChannelNodes[c.standsIn], before);
        Pass();

        ASSERT_EQ(chrom.GetChannelsCount(), std::stoi(c.written));
        EXPECT_EQ(tree.menuCurrMethod, menuBefore);
        if (c.staysInAChannel) {
            EXPECT_EQ(Current(), tree.currMethodChannelNodes[c.standsIn]);
            EXPECT_FALSE(marked(Current()));
            EXPECT_EQ(std::string(Current()->GetTitle()), title);
        } else {
            EXPECT_EQ(Current(), tree.menuCurrMethod);
        }
        // The channel rows of the root followed too: a name row and a stage row per channel, then the methods.
        EXPECT_EQ(tree.Root().GetChild(static_cast<uint8_t>(2 * chrom.GetChannelsCount())), tree.menuMethods);
        // And the keys go on from there.
        Press(KB_KEY_DOWN);
        Press(KB_KEY_BACK);
        EXPECT_EQ(Current(), c.staysInAChannel ? tree.menuCurrMethod : tree.menuMethods);
    }
}

TEST_F(MenuUnderKeysTest, AMessageShownOverARebuiltNodeReturnsToItsNewNode) {
    ASSERT_NO_FATAL_FAILURE(IntoChannelsCurrentMethod(0));
    const std::string title = Current()->GetTitle();
    keyboard.ShowPanelMessage(0, Channel(0).GetUniqueNumber(), kMessagePressStart);
    CMenu2* const screen = Current();
    ASSERT_EQ(screen->GetKind(), MENU_KIND_LIST);

    PcWrites(kParamChanCount, "2");
    Pass();
    ASSERT_EQ(Current(), screen);
    EXPECT_EQ(screen->GetParent(), tree.currMethodChannelNodes[0]);

    // The screen's time runs out: the operator is back on his channel's node.
    for (int pass = 0; pass < 20 && Current() == screen; ++pass) {
        Pass();
    }
    EXPECT_EQ(Current(), tree.currMethodChannelNodes[0]);
    EXPECT_EQ(std::string(Current()->GetTitle()), title);
}

}  // namespace menu_under_keys_test
