// The menu builder: the whole front-panel menu tree from the instrument model, and the top nodes that keys
// and screens jump to.
#include <string>
#include <vector>

#include "files/LanguageFiles.h"
#include "services/MethodIndex.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Element.h"
#include "platform/Console.h"
#include "ui/Menu2.h"
#include "ui/MenuBuilder.h"
#include "ui/MenuFactories.h"
#include "ui/MenuTree.h"

namespace {

// Language strings of the tree's fixed nodes.
constexpr uint16_t kBuilderLangChannelStage = 40;
constexpr uint16_t kBuilderLangElements = 45;
constexpr uint16_t kBuilderLangNone = 123;
constexpr uint16_t kBuilderLangCurrMethodAlt = 157;
constexpr uint16_t kBuilderLangHiddenValue = 190;
// Addresses of elements and of the chromatograph are class 0; the class-10 commands are the instrument's.
constexpr int32_t kBuilderClassElement = 0;
// Class-10 commands.
constexpr int32_t kBuilderCmdGoToCooling = 9;
constexpr int32_t kBuilderCmdSaveSettings = 10;
constexpr int32_t kBuilderCmdLanguage = 15;
constexpr int32_t kBuilderCmdSaveWorkingMethod = 37;
// Parameters of the channel rows: the stage as the channel's parameter table numbers it (its text for the
// panel), and the time in that stage.
constexpr int32_t kBuilderParamStage = 201;
constexpr int32_t kBuilderParamStageTime = 202;

// Every fixed label of the tree is looked up here by language id, with 0 as the second argument,
// so each build takes the labels anew.
std::string BuilderText(uint16_t id) { return GetLangString(id, 0); }

// The start-up method choices: "none" (sub 0), then every method file (sub = its index + 1), each linking
// back to the settings menu.
void BuilderMethodChoices(CMenu2* node, CMenu2* settings, int32_t number, int32_t param, CPanel& panel) {
    MakeMenuLinkAction(node, 1, BuilderText(kBuilderLangNone), kBuilderClassElement, number, param, 0, settings, 1);
    const std::vector<std::string> names = MenuMethodNames(panel);
    // The method list is read once per build, so a choice list shows the files listed at that
    // moment until the next build.
    for (size_t i = 0; i < names.size(); ++i) {
        MakeMenuLinkAction(node, 1, names[i], kBuilderClassElement, number, param, static_cast<int32_t>(i + 1),
                           settings, 1);
    }
}

}  // namespace

// Forwards to the panel's method index; `generation`, when given, is handed on to ListedNames
// unchanged.
std::vector<std::string> MenuMethodNames(CPanel& panel, uint64_t* generation) {
    return panel.GetMethodIndex().ListedNames(generation);
}

// Rebuilds the root from the model. Without a chromatograph it only says so and returns, leaving
// the existing tree untouched. Otherwise it clears the root, adds the channel rows, builds the
// submenus and stores each one in its named tree field, and reseats the tree last.
void MenuBuilder(MenuTree& tree, CPanel& panel) {
    platform::Con().Print("CKeyBoard: MenuBuilder: RUN\n");
    CMenu2* root = &tree.Root();
    CChromatograph* chrom = panel.GetChrom();
    if (chrom == nullptr) {
        platform::Con().Print("CKeyBoard: MenuBuilder: no model\n");
        return;
    }
    // Built from the model as it is now: a change raised before is in it.
    tree.TakeChanges();
    // Clearing the root before anything is added keeps a rebuild from appending a second copy of
    // every row; the view then restarts at top 0 with the cursor on row 1.
    MenuClearChildren(root);
    root->SetTop(0);
    root->SetCursorRow(1);
    // Each channel gives two view rows on its unique number: its name showing parameter 201 and a
    // stage label showing 202. With two channels this makes four rows, in channel order.
    for (uint16_t i = 0; i < chrom->GetChannelsCount(); ++i) {
        CChannel& channel = chrom->GetChannel(i);
        const auto number = static_cast<int32_t>(channel.GetUniqueNumber());
        MakeMenuView(root, channel.GetName(), kBuilderClassElement, number, kBuilderParamStage);
        MakeMenuView(root, BuilderText(kBuilderLangChannelStage), kBuilderClassElement, number, kBuilderParamStageTime);
    }
    // Each submenu is kept in a named field of the tree so that keys and screens can jump straight
    // to it without searching the tree.
    tree.menuMethods = MenuMethods(tree, root, panel);
    CMenu2* elements = MakeSubmenu(root, BuilderText(kBuilderLangElements));
    tree.sectionVaporizers = MakeSubmenu(elements, BuilderText(38));
    tree.sectionThermostats = MakeSubmenu(elements, BuilderText(18));
    tree.sectionDetectors = MakeSubmenu(elements, BuilderText(47));
    tree.sectionTaps = MakeSubmenu(elements, BuilderText(37));
    tree.sectionPeripherals = MakeSubmenu(elements, BuilderText(49));
    tree.menuThermOverview = MakeSubmenu(root, BuilderText(18));
    tree.menuGasOverview = MakeSubmenu(root, BuilderText(19));
    tree.menuSignals = MakeSubmenu(root, BuilderText(50));
    tree.menuConfig = MakeSubmenu(root, BuilderText(77));
    tree.menuBoards = MakeSubmenu(root, BuilderText(146));
    tree.menuCooling = MakeSubmenu(root, BuilderText(86));
    // The chromatograph's unique number addresses the cooling and sleep parameters (58 and 59) in
    // class 0.
    const auto n = static_cast<int32_t>(chrom->GetUniqueNumber());
    // This row has no element address (TYPE_NULL, 0) and carries class-10 command 9 instead of a
    // parameter.
    MakeMenuAction(tree.menuCooling, BuilderText(85), TYPE_NULL, 0, kBuilderCmdGoToCooling, 0, 1);
    CMenu2* sleep = MakeSubmenu(tree.menuCooling, BuilderText(87));
    MakeMenuChoice(sleep, BuilderText(98), kBuilderClassElement, n, 58, MENU_KIND_CHOICE, panel);
    MakeMenuValue(sleep, BuilderText(182), kBuilderClassElement, n, 59, MENU_KIND_TIME);
    tree.menuSettings = MenuSettings(root, panel);
    tree.menuService = MakeSubmenu(root, BuilderText(186));
    tree.menuInfo = MakeSubmenu(root, BuilderText(212));
    tree.menuInfoMore = MakeSubmenu(root, BuilderText(224));
    // Runs only after every named field above has been set, so it sees the finished tree.
    tree.Reseat();
    platform::Con().Print("CKeyBoard: MenuBuilder: MenuBuild Compeleted\n");
}

// Makes the methods submenu under `parent` and stores its new, current, load and delete nodes in
// the tree. The per-channel rows under the current method are added only when a model exists and
// the current-method node was actually made.
CMenu2* MenuMethods(MenuTree& tree, CMenu2* parent, CPanel& panel) {
    CMenu2* m = MakeSubmenu(parent, BuilderText(124));
    tree.menuNewMethod = MakeSubmenu(m, BuilderText(78));
    tree.menuCurrMethod = MakeSubmenu(m, BuilderText(25));
    CChromatograph* chrom = panel.GetChrom();
    if (chrom != nullptr && tree.menuCurrMethod != nullptr) {
        for (uint16_t i = 0; i < chrom->GetChannelsCount(); ++i) {
            CChannel& channel = chrom->GetChannel(i);
            CMenu2* node = MenuCurrMethodChannelItem(tree.menuCurrMethod, channel);
            // Channel nodes are filed by the channel's equal number, not by the unique number the
            // root rows use, so lookups in currMethodChannelNodes must use that number.
            SetMenuChannelNode(tree.currMethodChannelNodes, channel.GetEqualNumber(), node);
            MenuChannelMethod(tree, node, channel, panel);
        }
        // The command rows are added only after every channel node, and only on the same
        // condition.
        MenuCurrMethodCommands(tree.menuCurrMethod, BuilderText(kBuilderLangCurrMethodAlt), panel);
    }
    tree.menuLoadMethod = MakeSubmenu(m, BuilderText(23));
    // The save row carries command 37 with no element address, between the load and delete
    // submenus.
    MakeMenuAction(m, BuilderText(24), TYPE_NULL, 0, kBuilderCmdSaveWorkingMethod, 0, 1);
    tree.menuDeleteMethod = MakeSubmenu(m, BuilderText(421));
    return m;
}

// Also works without a model: n then falls back to 0, so every settings row is addressed to
// element 0.
CMenu2* MenuSettings(CMenu2* parent, CPanel& panel) {
    CChromatograph* chrom = panel.GetChrom();
    const auto n = chrom == nullptr ? 0 : static_cast<int32_t>(chrom->GetUniqueNumber());
    CMenu2* s = MakeSubmenu(parent, BuilderText(153));
    MakeMenuChoice(s, BuilderText(156), kBuilderClassElement, n, 54, MENU_KIND_CHOICE, panel);
    MakeMenuValue(s, BuilderText(162), kBuilderClassElement, n, 55, MENU_KIND_NUMBER);
    CMenu2* access = MakeSubmenu(s, BuilderText(177));
    MakeMenuChoice(access, BuilderText(226), kBuilderClassElement, n, 65, MENU_KIND_CHOICE, panel);
    // MakeMenuValue may return null, so SetSecret is called only on a row that exists.
    if (CMenu2* password = MakeMenuValue(access, BuilderText(227), kBuilderClassElement, n, 66, MENU_KIND_NUMBER)) {
        password->SetSecret();
    }
    CMenu2* dateTime = MakeSubmenu(s, BuilderText(178));
    MakeMenuValue(dateTime, BuilderText(181), kBuilderClassElement, n, 56, MENU_KIND_DATE);
    MakeMenuValue(dateTime, BuilderText(180), kBuilderClassElement, n, 57, MENU_KIND_TIME);
    // This view shows parameter 61, while its choices write parameter 62. The second method's view
    // below does the same with 101 and 99, and both link back to `s`.
    CMenu2* startMethod =
        MakeSubmenuView(s, 1, BuilderText(189), BuilderText(kBuilderLangHiddenValue), kBuilderClassElement, n, 61, 0);
    BuilderMethodChoices(startMethod, s, n, 62, panel);
    CMenu2* secondMethod =
        MakeSubmenuView(s, 1, BuilderText(544), BuilderText(kBuilderLangHiddenValue), kBuilderClassElement, n, 101, 0);
    BuilderMethodChoices(secondMethod, s, n, 99, panel);
    CMenu2* sound = MakeSubmenu(s, BuilderText(191));
    MakeMenuChoice(sound, BuilderText(192), kBuilderClassElement, n, 63, MENU_KIND_CHOICE, panel);
    MakeMenuChoice(sound, BuilderText(341), kBuilderClassElement, n, 64, MENU_KIND_CHOICE, panel);
    MakeMenuChoice(sound, BuilderText(438), kBuilderClassElement, n, 77, MENU_KIND_CHOICE, panel);
    CMenu2* network = MakeSubmenu(s, BuilderText(434));
    CMenu2* eth = MakeSubmenu(network, BuilderText(439));
    // Rows 435 and 436 appear under both the "eth" and "usb" submenus on the same parameter 75,
    // told apart only by sub. For example, the second "usb" row writes parameter 75 with sub 3.
    MakeMenuChoiceSub(eth, BuilderText(435), kBuilderClassElement, n, 75, 0, MENU_KIND_DOTTED, panel);
    MakeMenuChoiceSub(eth, BuilderText(436), kBuilderClassElement, n, 75, 1, MENU_KIND_DOTTED, panel);
    MakeMenuView(eth, BuilderText(437), kBuilderClassElement, n, 76);
    MakeMenuChoiceSub(eth, BuilderText(519), kBuilderClassElement, n, 94, 0, MENU_KIND_DOTTED, panel);
    CMenu2* usb = MakeSubmenu(network, BuilderText(440));
    MakeMenuChoiceSub(usb, BuilderText(435), kBuilderClassElement, n, 75, 2, MENU_KIND_DOTTED, panel);
    MakeMenuChoiceSub(usb, BuilderText(436), kBuilderClassElement, n, 75, 3, MENU_KIND_DOTTED, panel);
    MakeMenuView(usb, BuilderText(437), kBuilderClassElement, n, 78);
    CMenu2* languages = MakeSubmenu(s, BuilderText(412));
    const platform::FileSystem* files = panel.GetFileSystem();
    // Without a file system no language rows are made. Otherwise each language file gets an action
    // for command 15, with its index i as the command's argument.
    const uint16_t languageCount = files == nullptr ? 0 : LanguageFileCount(*files);
    for (uint16_t i = 0; i < languageCount; ++i) {
        MakeMenuAction(languages, LanguageNameAt(*files, i), TYPE_NULL, 0, kBuilderCmdLanguage, i, 1);
    }
    // The navigation rows are added after all the language rows.
    AddNavNext(languages);
    AddNavPrev(languages);
    // The last row saves the settings through command 10.
    MakeMenuAction(s, BuilderText(24), TYPE_NULL, 0, kBuilderCmdSaveSettings, 0, 1);
    return s;
}
