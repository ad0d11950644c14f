// The keys on a small menu of the test's own under the keyboard's root: editing and writing values,
// commands, the lock and its password prompt, the double presses and the service key mode.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "control/PanelRig.h"
#include "files/IniText.h"
#include "files/LanguageFiles.h"
#include "model/Clapan.h"
#include "model/Tap.h"
#include "platform/sim/SimI2CBus.h"
#include "ui/I2CPanel.h"
#include "ui/KeyBoard.h"
#include "ui/KeyDispatch.h"
#include "ui/Menu2.h"
#include "ui/MenuFactories.h"
#include "ui/MenuBuilder.h"
#include "ui/MenuTree.h"

namespace key_dispatch_test {

using model_rig::Make;

// The chromatograph is element 0 of a real unit; the screens look it up by that number.
constexpr int32_t kSelf = 0;
constexpr const char* kResultStrings =
    "[STRINGS]\n299=Not saved\n312=Access granted\n313=Wrong password\n314=Service mode\n315=On\n316=Off\n"
    "380=Config reading\n";

class KeyDispatchTest : public panel_rig::PanelRig {
protected:
    void SetUp() override {
        PanelRig::SetUp();
        chrom.SetUniqueNumber(kSelf);
        SetPanelI2CBus(&i2c);
        LoadLanguageText(UnitLanguageTable(), kResultStrings);
        panel.Wiring().fileSystem = files.get();
        panel.Status().StartWork();
        panel.Settings().SetFullEditFlag(1);
        root.SetTitle("Root");
        number = MakeMenuValue(&root, "TimeFailWait=", 0, kSelf, 55, MENU_KIND_NUMBER);
        plain = MakeMenuItem(&root, "Plain");
        date = MakeMenuValue(&root, "Date=", 0, kSelf, 55, MENU_KIND_DATE);
        command = MakeMenuAction(&root, "Save", 10, 0, 10, 0, 1);
        lock = MakeMenuValue(&root, "VerifyAccess=", 0, kSelf, 65, MENU_KIND_CHOICE);
        lock->AddCase("No");
        lock->AddCase("Yes");
        cooling = MakeMenuAction(&root, "Cooling", 10, 0, 9, 0, 1);
        sub = MakeSubmenu(&root, "Sub");
        MakeMenuItem(sub, "Inner");
        AddNavBack(sub);
        // The node of the double presses: one of the test's own, outside the tree.
        more.SetTitle("More");
        keyboard.Menu().menuInfoMore = &more;
        keyboard.SetPanel(&panel);
    }
    void TearDown() override {
        CloseResult(keyboard);
        root.DropPrompts();
        MenuClearChildren(&root);
        // The refresh fills the info node with the readiness list.
        MenuClearChildren(&more);
        SetPanelI2CBus(nullptr);
        PanelRig::TearDown();
    }

    // Leaves the result screen on display (the tree frees it) and shows the root.
    static void CloseResult(CKeyBoard& keys) {
        keys.Menu().current = &keys.Menu().Root();
        keys.Menu().DropListScreensNotShown();
    }
    void Select(const CMenu2* row) {
        CloseResult(keyboard);
        for (uint8_t i = 0; i < root.GetChildCount(); ++i) {
            if (root.GetChild(i) == row) {
                root.SetTop(i);
                root.SetCursorRow(1);
            }
        }
    }
    void Press(uint8_t key) {
        ASSERT_TRUE(i2c.PushKey(key));
        keyboard.ReadKeys();
    }
    void Type(const std::string& digits) {
        for (char c : digits) {
            Press(c == '.' ? static_cast<uint8_t>(KB_KEY_DOT) : static_cast<uint8_t>(c - '0'));
        }
    }
    std::string Edit() const { return keyboard.GetKeyState().editBuffer.data(); }
    bool Editing() const { return keyboard.IsEditing() != 0; }
    CMenu2* Current() const { return keyboard.GetCurrMenu(); }
    // The title of the result screen on display; empty when none is.
    std::string ResultTitle() const {
        return Current() != nullptr && Current()->GetKind() == MENU_KIND_LIST ? Current()->GetTitle() : "";
    }
    void Lock() {
        panel.Settings().SetAccessFlag(1);
        panel.Settings().SetFullEditFlag(0);
    }
    // What the display shows in row r, columns 0-18 (the cursor mark's column left out).
    std::string DisplayRow(int r) const {
        const auto rows = i2c.Snapshot().rows;
        return std::string(rows[static_cast<size_t>(r)].begin(), rows[static_cast<size_t>(r)].begin() + 19);
    }

    CKeyBoard keyboard;
    platform::sim::SimI2CBus i2c;
    CMenu2& root = keyboard.Menu().Root();
    CMenu2 more;
    CMenu2* number = nullptr;
    CMenu2* plain = nullptr;
    CMenu2* date = nullptr;
    CMenu2* command = nullptr;
    CMenu2* lock = nullptr;
    CMenu2* cooling = nullptr;
    CMenu2* sub = nullptr;
};

TEST_F(KeyDispatchTest, TheServiceCodeOnAValueEditsItAndOnAPlainRowSwitchesTheMode) {
    Select(number);
    Type("70281");
    EXPECT_TRUE(Editing());
    EXPECT_EQ(Edit(), "70281");
    EXPECT_EQ(keyboard.GetKeyState().serviceMode, 0);

    Select(plain);
    Press(KB_KEY_UP);
    Select(plain);
    Type("70281");
    EXPECT_FALSE(Editing());
    EXPECT_EQ(keyboard.GetKeyState().serviceMode, 1);
    EXPECT_EQ(ResultTitle(), "Service mode");
}

TEST_F(KeyDispatchTest, AChangedServiceCodeIsTheOneThatCounts) {
    ASSERT_TRUE(panel.Settings().SetServiceCode("4242"));
    Select(plain);
    Type("70281");
    EXPECT_EQ(keyboard.GetKeyState().serviceMode, 0);
    Type("4242");
    EXPECT_EQ(keyboard.GetKeyState().serviceMode, 1);
}

TEST_F(KeyDispatchTest, TheEditHoldsSixteenCharacters) {
    Select(number);
    Type("12345678901234567");
    EXPECT_EQ(Edit(), "1234567890123456");
    Press(KB_KEY_BS);
    EXPECT_EQ(Edit(), "123456789012345");
}

TEST_F(KeyDispatchTest, DotOnADateAddsDaysOnlyWhileTheyFit) {
    Select(date);
    Press(KB_KEY_DOT);
    EXPECT_EQ(Edit(), "01/");
    Press(KB_KEY_DOT);
    EXPECT_EQ(Edit(), "01/01/");
    Press(KB_KEY_DOT);
    EXPECT_EQ(Edit(), "01/01/");

    // Fifteen characters ending in '/': another "01/" would not fit.
    Select(date);
    Press(KB_KEY_UP);
    Select(date);
    Type("12345678901234");
    Press(KB_KEY_DOT);
    ASSERT_EQ(Edit(), "12345678901234/");
    Press(KB_KEY_DOT);
    EXPECT_EQ(Edit(), "12345678901234/");
}

TEST_F(KeyDispatchTest, EnterWritesATypedNumberAndNothingForAnEmptyEdit) {
    Select(number);
    Type("45");
    Press(KB_KEY_ENTER);
    EXPECT_FALSE(Editing());
    EXPECT_EQ(chrom.GetTimeFailWait().GetValueInSecondsOnly(), 45u);

    Select(number);
    number->SetValueText("45");
    Press(KB_KEY_BS);
    Press(KB_KEY_BS);
    ASSERT_TRUE(Editing());
    ASSERT_EQ(Edit(), "");
    Press(KB_KEY_ENTER);
    EXPECT_EQ(chrom.GetTimeFailWait().GetValueInSecondsOnly(), 45u);
}

TEST_F(KeyDispatchTest, ControlThreeTimesShowsRootInfoMoreRoot) {
    keyboard.Menu().current = sub;
    Press(KB_KEY_CONTROL);
    EXPECT_EQ(Current(), &root);
    Press(KB_KEY_CONTROL);
    EXPECT_EQ(Current(), &more);
    Press(KB_KEY_CONTROL);
    EXPECT_EQ(Current(), &root);
}

TEST_F(KeyDispatchTest, EnterOpensASubmenuAndItsBackRowReturns) {
    Select(sub);
    Press(KB_KEY_ENTER);
    ASSERT_EQ(Current(), sub);
    Press(KB_KEY_DOWN);
    Press(KB_KEY_ENTER);
    EXPECT_EQ(Current(), &root);
    Press(KB_KEY_BACK);
    EXPECT_EQ(Current(), &root);
}

// In service mode "570" or "202" and two digits turn the tap or valve at that position (tens, units).
TEST_F(KeyDispatchTest, ServiceModeTurnsTheTapOrValveAtTheTypedPosition) {
    const struct {
        const char* digits;
        int taps;
        bool tapTurns;
        bool valveTurns;
    } cases[] = {
        {"57003", 4, true, false},
        {"20203", 4, false, true},
        {"57003", 3, false, false},
        {"20203", 3, false, false},
        {"5703", 4, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        CChromatograph model;
        model.SetUniqueNumber(kSelf);
        for (int i = 0; i < c.taps; ++i) {
            model.AddTap(Make<CTap>(TYPE_TAP));
            model.AddClapan(Make<CClapan>(TYPE_CLAPAN));
        }
        panel.Wiring().chrom = &model;
        CKeyBoard keys;
        keys.SetPanel(&panel);
        // A row that shows no value under the cursor: the digits go to the service mode.
        MakeMenuItem(&keys.Menu().Root(), "Plain");
        for (char d : std::string("70281") + c.digits) {
            ASSERT_TRUE(i2c.PushKey(static_cast<uint8_t>(d - '0')));
            keys.ReadKeys();
        }
        EXPECT_EQ(keys.GetKeyState().serviceMode, 1);
        CloseResult(keys);
        if (c.taps > 3) {
            EXPECT_EQ(model.GetTap(3)->GetCurrentPosition(), c.tapTurns ? 1 : 0);
            EXPECT_EQ(model.GetClapan(3)->GetCurrentPosition(), c.valveTurns ? 1 : 0);
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(model.GetTap(static_cast<uint16_t>(i))->GetCurrentPosition(), 0);
            EXPECT_EQ(model.GetClapan(static_cast<uint16_t>(i))->GetCurrentPosition(), 0);
        }
        panel.Wiring().chrom = &chrom;
    }
}

TEST_F(KeyDispatchTest, ServiceSequence101TogglesAndSavesConfigurationReading) {
    Select(plain);
    Type("70281");
    Select(plain);
    Type("101");
    EXPECT_EQ(panel.Settings().GetConfigReadingEnable(), 0);
    EXPECT_EQ(ResultTitle(), "Config reading");
    std::string text;
    ASSERT_TRUE(ReadUnitFile(*files, "/mnt/mmc/Archs/2.ini", text));
    EXPECT_EQ(text, "ConfigReadingEnable=0\n\n");
    Select(plain);
    Type("101");
    EXPECT_EQ(panel.Settings().GetConfigReadingEnable(), 1);
}

// A card that does not take the switch keeps it as it was, and so does the unit; the operator sees the save
// fail, and the console says why.
TEST_F(KeyDispatchTest, ASwitchTheCardDoesNotTakeStaysAsItWas) {
    Select(plain);
    Type("70281");
    files->SetWriteProtected(true);
    Select(plain);
    Type("101");
    EXPECT_EQ(panel.Settings().GetConfigReadingEnable(), 1);
    EXPECT_EQ(ResultTitle(), "Not saved");
    EXPECT_TRUE(console.Contains("Cannot write /mnt/mmc/Archs/2.ini: Read-only file system\n"));
    std::string text;
    EXPECT_FALSE(ReadUnitFile(*files, "/mnt/mmc/Archs/2.ini", text));
}

// With the lock on and no access, every key that would change something opens the password prompt.
TEST_F(KeyDispatchTest, WhileLockedEachChangingKeyOpensThePasswordPrompt) {
    Lock();
    const struct {
        CMenu2** row;
        uint8_t key;
        const char* what;
    } cases[] = {
        {&number, KB_KEY_DOT, "dot"},
        {&number, 5, "digit"},
        {&number, KB_KEY_BS, "backspace"},
        {&lock, KB_KEY_ONOFF, "onoff on the lock"},
        {&command, KB_KEY_ENTER, "enter on a command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Select(*c.row);
        Press(c.key);
        ASSERT_NE(Current(), nullptr);
        EXPECT_EQ(Current()->IsPrompt(), 1);
        EXPECT_FALSE(Editing());
        root.DropPrompts();
    }
    EXPECT_EQ(panel.Settings().GetAccessFlag(), 1);
    // Going to cooling stays open.
    Select(cooling);
    Press(KB_KEY_ENTER);
    EXPECT_EQ(Current()->IsPrompt(), 0);
    // The service code is not heard without access.
    Select(plain);
    Type("70281");
    EXPECT_EQ(keyboard.GetKeyState().serviceMode, 0);
}

TEST_F(KeyDispatchTest, TheRightPasswordGrantsAccessAndTheLockCanThenBeSwitched) {
    signals->StorePassword("1234");
    Lock();
    Select(number);
    Press(7);
    ASSERT_EQ(Current()->IsPrompt(), 1);
    Type("9999");
    Press(KB_KEY_ENTER);
    EXPECT_EQ(panel.Settings().GetFullEditFlag(), 0);
    EXPECT_EQ(ResultTitle(), "Wrong password");
    EXPECT_EQ(root.GetChildCount(), 7);

    Select(number);
    Press(7);
    ASSERT_EQ(Current()->IsPrompt(), 1);
    Type("1234");
    Press(KB_KEY_ENTER);
    EXPECT_EQ(panel.Settings().GetFullEditFlag(), 1);
    EXPECT_EQ(ResultTitle(), "Access granted");
    root.DropPrompts();

    Select(lock);
    lock->SetCaseValue(1);
    Press(KB_KEY_ONOFF);
    EXPECT_EQ(Edit()[0], '\0');
    Press(KB_KEY_ENTER);
    EXPECT_EQ(panel.Settings().GetAccessFlag(), 0);
}

// A password is a secret: what is typed shows as one '*' a character, the digits and the dot alike, on the
// prompt and on the settings' row that sets a new one.
TEST_F(KeyDispatchTest, ATypedPasswordShowsAsStars) {
    signals->StorePassword("1234");
    Lock();
    Select(number);
    Press(7);
    ASSERT_EQ(Current()->IsPrompt(), 1);
    Type("12.");
    EXPECT_EQ(DisplayRow(1).substr(16), "***");
    Type("34");
    EXPECT_EQ(Edit(), "12.34");
    EXPECT_EQ(DisplayRow(1).substr(14), "*****");
    EXPECT_EQ(DisplayRow(1).find_first_of("01234."), std::string::npos) << DisplayRow(1);
    // Nor does the console tell the keys.
    EXPECT_EQ(panel_rig::CountOf(console, "prKey = KB_KEY_*\n"), 5u);
    for (const char* digit : {"KB_KEY_1\n", "KB_KEY_2\n", "KB_KEY_DOT\n"}) {
        EXPECT_FALSE(console.Contains(digit)) << digit;
    }
}

TEST_F(KeyDispatchTest, ANewPasswordShowsAsStarsOnTheSettingsRow) {
    signals->StorePassword("1234");
    CMenu2* settings = MenuSettings(&root, panel);
    // Settings, its third row (access), the access menu's second row (the password).
    Select(settings);
    Press(KB_KEY_ENTER);
    Press(KB_KEY_DOWN);
    Press(KB_KEY_DOWN);
    Press(KB_KEY_ENTER);
    Press(KB_KEY_DOWN);
    ASSERT_EQ(Current()->CurrentChild()->GetParam(), 66);
    // The row shows the stored password hidden; a backspace starts the new one empty rather than from the
    // stars, which would become part of it unseen.
    EXPECT_EQ(DisplayRow(2).substr(13), "******");
    Press(KB_KEY_BS);
    EXPECT_EQ(Edit(), "");
    Type("4321");
    EXPECT_EQ(DisplayRow(2).substr(15), "****");
    EXPECT_EQ(DisplayRow(2).find_first_of("1234"), std::string::npos) << DisplayRow(2);
    Press(KB_KEY_ENTER);
    EXPECT_TRUE(signals->CheckPassword("4321"));
}

}  // namespace key_dispatch_test
