// The live refresh: on every keyboard cycle the current node, when it is one of the nodes filled from the
// model, loses its children and gets them again from the boards, elements, channels and method files present
// now. Only the current node is rebuilt; the node tables are refilled by the rebuild that makes their nodes.
#include <cstdint>
#include <string>
#include <vector>

#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/Conditioner.h"
#include "accessories/ExtDev.h"
#include "accessories/ManualExtDev.h"
#include "base/TextUtils.h"
#include "bus/Device.h"
#include "model/LangStringNumbers.h"
#include "model/LangStrings.h"
#include "services/MethodIndex.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Door.h"
#include "model/Element.h"
#include "model/ElementVisitor.h"
#include "model/GasIndicator.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/SingleTherm.h"
#include "ui/Menu2.h"
#include "ui/MenuBuilder.h"
#include "ui/MenuFactories.h"
#include "ui/MenuLangStrings.h"
#include "ui/MenuMethodCollect.h"
#include "ui/MenuNotReadyCollect.h"
#include "ui/MenuRebuild.h"
#include "ui/MenuRedraw.h"
#include "ui/MenuScreens.h"
#include "ui/MenuServiceViews.h"
#include "ui/MenuSettingsCollect.h"
#include "ui/MenuTree.h"
#include "ui/MenuViewCollect.h"

namespace menu_refresh {

// The class number that element-bound rows carry, together with an element's or channel's unique
// number. The instrument class that kClassInstrument names is the one every command row carries,
// always with number 0.
constexpr int32_t kClassElement = 0;
constexpr int32_t kClassInstrument = TYPE_NULL;
// The new method's slot appears in two types: as an int32_t class for the new-method channel rows
// and as a uint8_t slot for the new-method element rows. kMethodSlotCurr is the slot the
// current-method element rows are built with.
constexpr int32_t kSlotNew = 4;
constexpr uint8_t kMethodSlotNew = 4;
constexpr uint8_t kMethodSlotCurr = 5;
// Class-10 commands.
constexpr int32_t kCmdSave = 1;
// Element entries in the lists close with kCmdBack. Accessory entries close with kCmdApply in the
// direct and all-elements lists, and with kCmdBack in a channel's list.
constexpr int32_t kCmdBack = 2;
constexpr int32_t kCmdSaveCurrSilent = 4;
constexpr int32_t kCmdApply = 5;
constexpr int32_t kCmdSaveConfig = 8;
constexpr int32_t kCmdAddDevice = 16;
constexpr int32_t kCmdRemoveDevice = 17;
constexpr int32_t kCmdDeleteMethod = 18;
constexpr int32_t kCmdLoadMethod = 20;
constexpr int32_t kCmdBurning = 23;
constexpr int32_t kCmdUsbProgramming = 24;
// The link row to an element's current-method node.
constexpr uint16_t kLangRefreshLink = 67;
// A firmware description wider than this keeps its tail behind "..".
constexpr size_t kFirmwareTitleWidth = 19;

// Every row title and alternative title in this file is fetched through here, always with 0 as the
// second argument.
std::string Text(uint16_t id) { return GetLangString(id, 0); }

// The unique number, narrowed to the int32_t that binds a row to its element. Channels are passed
// here too, in ConfigView and NewMethodChannel.
int32_t Uid(const CElement& element) { return static_cast<int32_t>(element.GetUniqueNumber()); }

// A command row of the instrument class with number 0, so the command alone tells the rows apart.
// The last two arguments are fixed at 0 and 1.
void AddCommand(CMenu2* node, uint16_t text, int32_t command) {
    MakeMenuAction(node, Text(text), kClassInstrument, 0, command, 0, 1);
}

// The rebuild step of every case: the old count keeps the scroll position valid for the new children.
template <typename Build>
void Rebuild(CMenu2* node, Build&& build) {
    // The count is read before the clear, because afterwards it is zero. The build callback
    // therefore always appends to an empty node, and MenuTopAdjust sees the old count beside the
    // new children; for example, 12 children before and 9 after.
    const uint8_t former = node->GetChildCount();
    MenuClearChildren(node);
    build();
    MenuTopAdjust(node, former);
}

// ---- elements by kind ----

uint16_t KindCount(CChromatograph& chrom, uint16_t type) {
    // Only the eight listed kinds have a count; any other type gives 0, so ElementsOfKind then
    // returns an empty list.
    switch (type) {
        case TYPE_DET: return chrom.GetDetectorsCount();
        case TYPE_VAP: return chrom.GetVaporizersCount();
        case TYPE_TAP: return chrom.GetTapsCount();
        case TYPE_CLAPAN: return chrom.GetClapansCount();
        case TYPE_ST: return chrom.GetSingleThermsCount();
        case TYPE_INJ: return chrom.GetInjectorsCount();
        case TYPE_GI: return chrom.GetGasIndicatorsCount();
        case TYPE_ED: return chrom.GetExtDevsCount();
        default: return 0;
    }
}

// Valid positions run below KindCount for the same type. An unknown type gives null, which
// ElementsOfKind skips.
CElement* KindAt(CChromatograph& chrom, uint16_t type, uint16_t position) {
    switch (type) {
        case TYPE_DET: return chrom.GetDetector(position);
        case TYPE_VAP: return chrom.GetVaporizer(position);
        case TYPE_TAP: return chrom.GetTap(position);
        case TYPE_CLAPAN: return chrom.GetClapan(position);
        case TYPE_ST: return chrom.GetSingleTherm(position);
        case TYPE_INJ: return chrom.GetInjector(position);
        case TYPE_GI: return chrom.GetGasIndicator(position);
        case TYPE_ED: return chrom.GetExtDev(position);
        default: return nullptr;
    }
}

// The chromatograph's elements of a kind, in list order.
std::vector<CElement*> ElementsOfKind(CChromatograph& chrom, uint16_t type) {
    std::vector<CElement*> elements;
    // The count is read again on each pass. Null entries are dropped, so the result can be shorter
    // than the count.
    for (uint16_t i = 0; i < KindCount(chrom, type); ++i) {
        if (CElement* element = KindAt(chrom, type, i)) {
            elements.push_back(element);
        }
    }
    return elements;
}

// The channel's elements of a kind, in the channel's order.
std::vector<CElement*> ChannelElementsOfKind(CChannel& channel, uint16_t type) {
    // Walks every element of the channel and keeps those of the wanted type, in the channel's own
    // order, dropping nulls.
    std::vector<CElement*> elements;
    for (uint16_t i = 0; i < channel.GetElementsCount(); ++i) {
        CElement* element = channel.GetElement(i);
        if (element != nullptr && element->GetType() == type) {
            elements.push_back(element);
        }
    }
    return elements;
}

// Returns the first element of the kind with that equal number, or null when none matches, such as
// when the element was removed after its node was made. The rules that call this then leave the
// node's rows as they were, but still report the node as handled.
CElement* ElementByEqualNumber(CChromatograph& chrom, uint16_t type, uint32_t equalNumber) {
    for (CElement* element : ElementsOfKind(chrom, type)) {
        if (element->GetEqualNumber() == equalNumber) {
            return element;
        }
    }
    return nullptr;
}

// A linear scan by equal number. The per-channel node tables are indexed by position, and their
// callers pass that index here as the equal number.
CChannel* ChannelByEqualNumber(CChromatograph& chrom, uint32_t equalNumber) {
    for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
        CChannel& channel = chrom.GetChannel(i);
        if (channel.GetEqualNumber() == equalNumber) {
            return &channel;
        }
    }
    return nullptr;
}

// An element is in a channel when its start number differs from the chromatograph's no-channel
// number. Only such indicators and accessories get a link row; plain element entries always get
// one.
bool InAChannel(CChromatograph& chrom, const CElement& element) {
    return chrom.GetElementStartNumber(element.GetUniqueNumber()) != chrom.GetNoChannelNumber();
}

// The link row to the element's current-method node.
void AddLink(MenuTree& tree, CMenu2* node, const CElement& element) {
    // The target is whatever node currMethodElementNodes holds for this type and equal number when
    // the entry is built, so the table must be filled before this list is built.
    MakeMenuLink(node, Text(kLangRefreshLink),
                 tree.currMethodElementNodes.Get(element.GetType(), element.GetEqualNumber()));
}

// ---- the kinds' row builders ----

// Which accessory kinds a list shows with view rows.
enum class ExtViewSet : uint8_t { Direct, Lists };

// An accessory's view rows; the kinds without rows of their own keep the bare entry.
class ExtDevViewRows final : public CElementVisitor {
public:
    // Double dispatch: Accept on the device calls the overload for its own class. The set decides
    // only whether manual devices get view rows: Direct leaves their entry bare, while Lists adds
    // them.
    ExtDevViewRows(CMenu2* node, ExtViewSet set) : node_(node), set_(set) {}

    // The sampler that serves every channel shows no rows of its own.
    void Visit(CALS& als) override {
        if (als.GetSubType() == EXT_DEV_AS) MenuALSViewCollect(node_, als);
    }
    void Visit(CAVS& avs) override { MenuAVSViewCollect(node_, avs); }
    void Visit(CAGS& ags) override { MenuAGSViewCollect(node_, ags); }
    void Visit(CConditioner& conditioner) override { MenuConditionerViewCollect(node_, conditioner); }
    void Visit(CManualExtDev& manual) override {
        if (set_ == ExtViewSet::Lists) MenuManualExtDevViewCollect(node_, manual);
    }

private:
    CMenu2* node_;
    ExtViewSet set_;
};

// Builds a visitor on the stack and lets the device pick its overload. Only the devices' view rows
// are added here; the entry itself is made by the caller.
void AddExtDevViewRows(CMenu2* node, CElement& device, ExtViewSet set) {
    ExtDevViewRows rows(node, set);
    device.Accept(rows);
}

// An element's view rows; accessories get theirs from their own entry.
class ViewRows final : public CElementVisitor {
public:
    // Covers the seven built-in kinds. Accessories reach ExtDevViewRows through AddExtDevEntry
    // instead.
    explicit ViewRows(CMenu2* node) : node_(node) {}

    void Visit(CDetector& detector) override { MenuDetectorViewCollect(node_, detector); }
    void Visit(CVaporizer& vaporizer) override { MenuVaporizerViewCollect(node_, vaporizer); }
    void Visit(CTap& tap) override { MenuTapViewCollect(node_, tap); }
    void Visit(CClapan& clapan) override { MenuClapanViewCollect(node_, clapan); }
    void Visit(CSingleTherm& singleTherm) override { MenuSingleThermViewCollect(node_, singleTherm); }
    void Visit(CInjector& injector) override { MenuInjectorViewCollect(node_, injector); }
    void Visit(CGasIndicator& indicator) override { MenuGasIndicatorViewCollect(node_, indicator); }

private:
    CMenu2* node_;
};

void AddViewRows(CMenu2* node, CElement& element) {
    ViewRows rows(node);
    element.Accept(rows);
}

// The settings rows of one element's configuration node, all in the element class. Unlike the view
// and method visitors, accessories have a single overload on CExtDev itself rather than one per
// accessory class.
class SettingsRows final : public CElementVisitor {
public:
    SettingsRows(CMenu2* node, CPanel& panel) : node_(node), panel_(panel) {}

    void Visit(CTap& tap) override { MenuTapSettingsCollect(node_, kClassElement, tap, panel_); }
    void Visit(CClapan& clapan) override { MenuClapanSettingsCollect(node_, kClassElement, clapan, panel_); }
    void Visit(CSingleTherm& singleTherm) override {
        MenuSingleThermSettingsCollect(node_, kClassElement, singleTherm, panel_);
    }
    void Visit(CVaporizer& vaporizer) override {
        MenuVaporizerSettingsCollect(node_, kClassElement, vaporizer, panel_);
    }
    void Visit(CInjector& injector) override { MenuInjectorSettingsCollect(node_, kClassElement, injector, panel_); }
    void Visit(CDetector& detector) override { MenuDetectorSettingsCollect(node_, kClassElement, detector, panel_); }
    void Visit(CGasIndicator& indicator) override {
        MenuGasIndicatorSettingsCollect(node_, kClassElement, indicator, panel_);
    }
    void Visit(CExtDev& device) override { MenuExtDevSettingsCollect(node_, kClassElement, device, panel_); }

private:
    CMenu2* node_;
    CPanel& panel_;
};

// Used by ElementSettings on the nodes that ConfigView recorded in settingsElementNodes.
void AddSettingsRows(CMenu2* node, CElement& element, CPanel& panel) {
    SettingsRows rows(node, panel);
    element.Accept(rows);
}

// One visitor serves both method trees. The slot passed in, kMethodSlotCurr or kMethodSlotNew,
// tells the collectors which method's values the rows edit.
class MethodRows final : public CElementVisitor {
public:
    MethodRows(CMenu2* node, uint8_t slot, CPanel& panel) : node_(node), slot_(slot), panel_(panel) {}

    void Visit(CTap& tap) override { MenuTapMethodCollect(node_, slot_, tap, panel_); }
    void Visit(CDetector& detector) override { MenuDetectorMethodCollect(node_, slot_, detector, panel_); }
    void Visit(CSingleTherm& singleTherm) override {
        MenuSingleThermMethodCollect(node_, slot_, singleTherm, panel_);
    }
    void Visit(CVaporizer& vaporizer) override { MenuVaporizerMethodCollect(node_, slot_, vaporizer, panel_); }
    void Visit(CInjector& injector) override { MenuInjectorMethodCollect(node_, slot_, injector, panel_); }
    void Visit(CClapan& clapan) override { MenuClapanMethodCollect(node_, slot_, clapan, panel_); }
    void Visit(CGasIndicator& indicator) override { MenuGasIndicatorMethodCollect(node_, slot_, indicator, panel_); }
    // The sampler that serves every channel shows no method rows of its own.
    void Visit(CALS& als) override {
        if (als.GetSubType() == EXT_DEV_AS) MenuALSMethodCollect(node_, slot_, als, panel_);
    }
    void Visit(CAVS& avs) override { MenuAVSMethodCollect(node_, slot_, avs, panel_); }
    void Visit(CAGS& ags) override { MenuAGSMethodCollect(node_, slot_, ags, panel_); }
    void Visit(CManualExtDev& manual) override { MenuManualExtDevMethodCollect(node_, slot_, manual, panel_); }

private:
    CMenu2* node_;
    uint8_t slot_;
    CPanel& panel_;
};

void AddMethodRows(CMenu2* node, uint8_t slot, CElement& element, CPanel& panel) {
    MethodRows rows(node, slot, panel);
    element.Accept(rows);
}

// ---- section lists ----

struct SectionKind {
    // An element type listed in a section.
    uint16_t type;
    bool alt;  // per-channel entries carry the channel in their alternative title
};

// A pointer-to-member lets the constant table name each section's root node without a tree;
// SectionRoots reads it as tree.*root. The kinds array has room for two kinds, and kindCount tells
// how many are used: 0 for peripherals, which ElementList hands to PeripheralList.
struct Section {
    CMenu2* MenuTree::*root;
    uint16_t title;
    SectionKind kinds[2];
    uint8_t kindCount;
};

// clang-format off
// Detectors, thermostats, vaporizers, taps, peripherals: the order of sectionNodes.
const Section kSections[kMenuSections] = {
    {&MenuTree::sectionDetectors,   47, {{TYPE_DET, true}, {}},                    1},
    {&MenuTree::sectionThermostats, 18, {{TYPE_ST, false}, {TYPE_INJ, true}},      2},
    {&MenuTree::sectionVaporizers,  38, {{TYPE_VAP, true}, {}},                    1},
    {&MenuTree::sectionTaps,        37, {{TYPE_TAP, true}, {TYPE_CLAPAN, true}},   2},
    {&MenuTree::sectionPeripherals, 49, {},                                        0},
};
// clang-format on
constexpr size_t kSectionDetectors = 0;
// Positions in kSections and in tree.sectionNodes, so they must match the table's order.
constexpr size_t kSectionVaporizers = 2;
constexpr size_t kSectionPeripherals = 4;

// Direct is for an instrument with fewer than two channels, where the section root lists its
// elements itself. All is for a section's all-elements node. Channel is for one channel's node and
// needs a non-null channel.
enum class ListForm : uint8_t { Direct, All, Channel };

// An empty alternative title makes a plain submenu. The entry then gets, in order, its view rows,
// the link to its current-method node and a back row.
void AddElementEntry(MenuTree& tree, CMenu2* node, CElement& element, const std::string& altTitle) {
    CMenu2* entry = altTitle.empty() ? MakeSubmenu(node, element.GetName())
                                     : MakeSubmenuAlt(node, element.GetName(), altTitle);
    AddViewRows(entry, element);
    AddLink(tree, entry, element);
    AddCommand(entry, kLangMenuBack, kCmdBack);
}

// The entry is bound to the device's unique number. A link is added only when the device sits in a
// channel, and the closing command comes from the caller.
void AddExtDevEntry(MenuTree& tree, CMenu2* node, CChromatograph& chrom, CElement& device, ExtViewSet set,
                    int32_t command) {
    CMenu2* entry = MakeSubmenuBound(node, device.GetName(), kClassElement, Uid(device));
    AddExtDevViewRows(entry, device, set);
    if (InAChannel(chrom, device)) {
        AddLink(tree, entry, device);
    }
    AddCommand(entry, kLangMenuBack, command);
}

// In the Direct and All forms the list holds every indicator, then every accessory. Only the
// accessories' view set depends on which of the two forms it is.
void PeripheralList(MenuTree& tree, CMenu2* node, CChromatograph& chrom, ListForm form, CChannel* channel) {
    if (form != ListForm::Channel) {
        for (CElement* indicator : ElementsOfKind(chrom, TYPE_GI)) {
            CMenu2* entry = MakeSubmenu(node, indicator->GetName());
            AddViewRows(entry, *indicator);
            if (InAChannel(chrom, *indicator)) {
                AddLink(tree, entry, *indicator);
            }
        }
        const ExtViewSet set = form == ListForm::Direct ? ExtViewSet::Direct : ExtViewSet::Lists;
        for (CElement* device : ElementsOfKind(chrom, TYPE_ED)) {
            AddExtDevEntry(tree, node, chrom, *device, set, kCmdApply);
        }
        return;
    }
    // The indicators that serve every channel, then the channel's own.
    for (CElement* indicator : ElementsOfKind(chrom, TYPE_GI)) {
        // Subtype-0 indicators get view rows only: no link and no back row. An indicator of any
        // subtype other than 0 or 1 appears only in the Direct and All lists.
        if (indicator->GetSubType() == 0) {
            AddViewRows(MakeSubmenu(node, indicator->GetName()), *indicator);
        }
    }
    // The channel is non-null here, because SectionChild chooses the Channel form only when it has
    // a channel.
    for (CElement* indicator : ChannelElementsOfKind(*channel, TYPE_GI)) {
        if (indicator->GetSubType() != 1) {
            continue;
        }
        CMenu2* entry = MakeSubmenu(node, indicator->GetName());
        AddViewRows(entry, *indicator);
        if (InAChannel(chrom, *indicator)) {
            AddLink(tree, entry, *indicator);
        }
    }
    for (CElement* device : ChannelElementsOfKind(*channel, TYPE_ED)) {
        // Per-channel accessories always use the Lists view set and close with kCmdBack.
        AddExtDevEntry(tree, node, chrom, *device, ExtViewSet::Lists, kCmdBack);
    }
}

// Kinds are listed in table order, each in full. For example, the thermostats list every
// single-therm first, then every injector.
void ElementList(MenuTree& tree, CMenu2* node, size_t section, CChromatograph& chrom, ListForm form,
                 CChannel* channel) {
    if (section == kSectionPeripherals) {
        PeripheralList(tree, node, chrom, form, channel);
        return;
    }
    const Section& s = kSections[section];
    for (uint8_t k = 0; k < s.kindCount; ++k) {
        const SectionKind& kind = s.kinds[k];
        const std::vector<CElement*> elements =
            form == ListForm::Channel ? ChannelElementsOfKind(*channel, kind.type) : ElementsOfKind(chrom, kind.type);
        for (CElement* element : elements) {
            std::string alt;
            // Only in a channel's list, and only for kinds marked alt. For example, an element
            // named X in the channel with equal number 0 gets Text(kLangMenuChannelOf) + "1.X".
            // Single-therms keep a plain title even there.
            if (form == ListForm::Channel && kind.alt) {
                alt = Text(kLangMenuChannelOf) + std::to_string(channel->GetEqualNumber() + 1) + "." + element->GetName();
            }
            AddElementEntry(tree, node, *element, alt);
        }
    }
}

// With fewer than two channels, the root lists the elements directly. Otherwise it holds an
// all-elements node and one node per channel, and these are stored in tree.sectionNodes so that
// SectionChildren can recognise them on later cycles.
void SectionRoot(MenuTree& tree, CMenu2* node, size_t section, CChromatograph& chrom) {
    const Section& s = kSections[section];
    MenuSectionNodes& nodes = tree.sectionNodes[section];
    if (chrom.GetChannelsCount() < 2) {
        ElementList(tree, node, section, chrom, ListForm::Direct, nullptr);
    } else {
        const std::string title = Text(s.title);
        nodes.all = MakeSubmenuAlt(node, Text(215), title);
        // Stops at the smaller of the channel count and the table's size, so channels beyond the
        // table get no node. The number shown is the equal number plus 1.
        for (uint16_t c = 0; c < chrom.GetChannelsCount() && c < nodes.channels.size(); ++c) {
            const std::string number = std::to_string(chrom.GetChannel(c).GetEqualNumber() + 1);
            nodes.channels[c] = MakeSubmenuAlt(node, Text(3) + " " + number, Text(kLangMenuChannelOf) + number + "." + title);
        }
    }
    // The detectors' root ends with this command in both shapes.
    if (section == kSectionDetectors) {
        AddCommand(node, 431, kCmdBurning);
    }
}

// The all-elements and per-channel nodes first refill the current-method channel nodes their links lead to.
void SectionChild(MenuTree& tree, CMenu2* node, size_t section, CChromatograph& chrom, CPanel& panel,
                  CChannel* channel) {
    // Repeats Rebuild's steps by hand, because RebuildMenuPeriferyMode has to run after the count
    // is taken and before the clear. The console lines are written only for the vaporizers'
    // all-elements node.
    const uint8_t former = node->GetChildCount();
    const bool vaporizersAll = section == kSectionVaporizers && channel == nullptr;
    if (vaporizersAll) {
        platform::Con().Print("MenuVaporizersViewAll\n");
    }
    RebuildMenuPeriferyMode(tree, panel);
    if (vaporizersAll) {
        platform::Con().Print("1\n");
    }
    MenuClearChildren(node);
    if (vaporizersAll) {
        platform::Con().Print("2\n");
    }
    // A null channel means the all-elements node; otherwise the list is the channel's.
    ElementList(tree, node, section, chrom, channel == nullptr ? ListForm::All : ListForm::Channel, channel);
    MenuTopAdjust(node, former);
}

// ---- the other views ----

struct VersionCut {
    // The key is compared only when it is 0 or more. The text must be at least minLength
    // characters long before the version is cut from it. In every row, from is below minLength, so
    // substr's start is always within the text. For example, the power-module row turns a
    // 20-character text into characters 13 to 19, because substr stops at the end; a 13-character
    // text gives the no-version text.
    uint16_t type;
    int key;  // board subtype (amplifier, functional regulator) or TCD type (board type 5); -1 any
    uint8_t from;
    uint8_t length;
    uint8_t minLength;
};

// clang-format off
// Where each board kind keeps its firmware version in its version text; first matching row wins.
constexpr VersionCut kVersionCuts[] = {
    {kBoardAmplifier,     4,  4,  10, 5},
    {kBoardAmplifier,     8,  13, 10, 16},
    {kBoardAmplifier,     -1, 14, 10, 15},
    {kBoardAmplifier6,    -1, 14, 10, 15},
    {kBoardPowerModule,   -1, 13, 16, 14},
    {kBoardGasModule,     -1, 11, 10, 12},
    {kBoardFuncRegulator, 0,  19, 8,  20},
    {kBoardFuncRegulator, -1, 22, 8,  23},
    {kBoardAmplifier5,    1,  18, 10, 19},
    {kBoardAmplifier5,    -1, 17, 10, 18},
};
// clang-format on

std::string BoardVersion(const CDevice& board, const CDetector* detector) {
    // Auxiliary boards show their short version whole, or the no-version text when it is empty.
    if (board.GetType() == kBoardAux) {
        const std::string text = board.GetShortVersion();
        return text.empty() ? Text(kLangNoVersion) : text;
    }
    // For a board of type 5 the key is its detector's TCD type, or -1 without a detector, and then
    // only the row with key -1 can match. Other boards use their subtype. A board type with no row
    // gets the no-version text.
    const int key = board.GetType() == kBoardAmplifier5 ? (detector != nullptr ? detector->GetTCDType() : -1)
                                                          : board.GetSubType();
    const std::string text = board.GetVersion();
    for (const VersionCut& cut : kVersionCuts) {
        if (cut.type == board.GetType() && (cut.key < 0 || cut.key == key)) {
            return text.size() >= cut.minLength ? text.substr(cut.from, cut.length) : Text(kLangNoVersion);
        }
    }
    return Text(kLangNoVersion);
}

// The range a board of type 5 carries in its title, by its detector's TCD type.
std::string TcdRange(const CDetector* detector) {
    // A missing detector or an unlisted TCD type gives the single space that every other board's
    // title gets.
    if (detector == nullptr) {
        return " ";
    }
    switch (detector->GetTCDType()) {
        case 0: return "-60 ";
        case 1: return "-100 ";
        case 2: return "-20 ";
        default: return " ";
    }
}

// Starts with a submenu filled by MakeVersionItems. Then there is one submenu per panel board
// whose title from MenuBoardTitle is not empty, holding its version. Last comes one submenu per
// accessory, holding its version text or the no-version text.
void VersionView(CMenu2* node, CChromatograph& chrom, CPanel& panel) {
    MakeVersionItems(MakeSubmenu(node, Text(214)), chrom);
    for (uint16_t i = 0; i < panel.GetDeviceCount(); ++i) {
        const CDevice& board = *panel.GetDevice(static_cast<uint8_t>(i));
        const CDetector* detector = board.GetType() == kBoardAmplifier5
                                        ? chrom.GetDetectorByBoardUniqueNumber(board.GetBoardUniqueNumber())
                                        : nullptr;
        const std::string title =
            MenuBoardTitle(board, board.GetType() == kBoardAmplifier5 ? TcdRange(detector) : std::string(" "));
        if (title.empty()) {
            continue;
        }
        MakeMenuItem(MakeSubmenu(node, title), BoardVersion(board, detector));
    }
    for (uint16_t i = 0; i < chrom.GetExtDevsCount(); ++i) {
        const CExtDev* device = chrom.GetExtDev(i);
        if (device == nullptr) {
            continue;
        }
        const std::string version = device->GetVersion();
        MakeMenuItem(MakeSubmenu(node, device->GetName()), version.empty() ? Text(kLangNoVersion) : version);
    }
}

// Every row is bound to the detector's unique number.
void DetectorView(CMenu2* node, CDetector& detector, CPanel& panel) {
    const int32_t n = Uid(detector);
    CMenu2* type = MakeSubmenuView(node, 1, Text(117), Text(240), kClassElement, n, 152, MENU_KIND_NUMBER);
    const uint16_t subType = detector.GetSubType();
    // Subtypes 3 and 7 get no choice row under the type row.
    if (subType != 3 && subType != 7) {
        MakeMenuChoice(type, Text(117), kClassElement, n, 153, MENU_KIND_CHOICE, panel);
    }
    MakeMenuValue(type, Text(419), kClassElement, n, 159, MENU_KIND_NUMBER);
    MakeMenuView(node, Text(235), kClassElement, n, 149);
    const uint8_t source = detector.GetSourceType();
    // The source type decides the two extra views. For example, source 1 gets both, source 2 gets
    // only the first and source 3 gets only the second.
    if (source == 1 || source == 2 || source == 4 || source == 6) {
        MakeMenuView(node, Text(236), kClassElement, n, 150);
    }
    if (source == 1 || source == 3) {
        MakeMenuView(node, Text(238), kClassElement, n, 151);
    }
    AddCommand(node, kLangMenuNext, kCmdSave);
    AddCommand(node, kLangMenuBack, kCmdApply);
}

void ConfigView(MenuTree& tree, CMenu2* node, CChromatograph& chrom, CPanel& panel) {
    // The row under the cursor is remembered by class, number and parameter before the rebuild.
    // Afterwards the cursor is moved to the row with the same three values, so it stays on that
    // row even when rows before it came or went.
    const bool hadChildren = node->GetChildCount() > 0;
    int32_t keptClass = 0;
    int32_t keptNumber = 0;
    int32_t keptParam = 0;
    if (const CMenu2* under = hadChildren ? node->CurrentChild() : nullptr) {
        keptClass = under->GetClass();
        keptNumber = under->GetNumber();
        keptParam = under->GetParam();
    }
    Rebuild(node, [&] {
        constexpr uint16_t kBoundKinds[] = {TYPE_DET, TYPE_VAP, TYPE_TAP, TYPE_CLAPAN, TYPE_ST, TYPE_INJ, TYPE_GI};
        const auto addBound = [&](CElement& element) {
            // Recording the entry in settingsElementNodes is what lets ElementSettings find this
            // element when the entry is shown. An entry that comes back null is not recorded.
            CMenu2* entry = MakeSubmenuBound(node, element.GetName(), kClassElement, Uid(element));
            if (entry != nullptr) {
                tree.settingsElementNodes.Set(element.GetType(), element.GetEqualNumber(), entry);
            }
        };
        for (const uint16_t type : kBoundKinds) {
            for (CElement* element : ElementsOfKind(chrom, type)) {
                addBound(*element);
            }
        }
        // Doors get no node of their own; their settings rows go straight into the configuration
        // list, between the bound elements and the accessories.
        for (uint16_t i = 0; i < chrom.GetDoorsCount(); ++i) {
            if (CDoor* door = chrom.GetDoor(i)) {
                MenuDoorSettingsCollect(node, kClassElement, *door, panel);
            }
        }
        for (CElement* device : ElementsOfKind(chrom, TYPE_ED)) {
            addBound(*device);
        }
        for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
            CChannel& channel = chrom.GetChannel(i);
            // One row per channel, labelled with its start number plus 1 and bound to the
            // channel's unique number.
            MakeMenuValue(node, Text(344) + " " + Text(53) + std::to_string(channel.GetStartNumber() + 1), kClassElement,
                          Uid(channel), 213, MENU_KIND_NUMBER);
        }
        MakeMenuChoice(node, Text(414), kClassInstrument, 0, kCmdAddDevice, MENU_KIND_CHOICE, panel);
        MakeMenuChoice(node, Text(79), kClassInstrument, 0, kCmdRemoveDevice, MENU_KIND_CHOICE, panel);
        AddCommand(node, 24, kCmdSaveConfig);
    });
    if (hadChildren) {
        MenuCursorToElement(node, keptClass, keptNumber, keptParam);
    }
}

void NewMethodChannel(MenuTree& tree, CMenu2* node, CChannel& channel, CPanel& panel) {
    const int32_t n = Uid(channel);
    MakeMenuValue(node, Text(377), kSlotNew, n, 203, MENU_KIND_NUMBER);
    MakeMenuValue(node, Text(378), kSlotNew, n, 204, MENU_KIND_NUMBER);
    MakeMenuChoice(node, Text(343), kSlotNew, n, 210, MENU_KIND_CHOICE, panel);
    constexpr uint16_t kKinds[] = {TYPE_CLAPAN, TYPE_DET, TYPE_TAP, TYPE_VAP, TYPE_INJ, TYPE_ST, TYPE_ED, TYPE_GI};
    for (const uint16_t type : kKinds) {
        for (CElement* element : ChannelElementsOfKind(channel, type)) {
            // Entries are made empty and recorded in newMethodElementNodes. NewMethodElementNode
            // fills an entry when it is on display.
            if (CMenu2* entry = MakeSubmenu(node, element->GetName())) {
                tree.newMethodElementNodes.Set(type, element->GetEqualNumber(), entry);
            }
        }
    }
    AddCommand(node, kLangMenuBack, kCmdBack);
}

void CurrMethodElement(MenuTree& tree, CMenu2* node, CElement& element, CPanel& panel) {
    if (element.GetType() == TYPE_TAP) {
        // Taps take the element's name again as the node title, converted by Utf8ToDisplayString
        // into a local string.
        std::string title;
        node->SetTitle(Utf8ToDisplayString(title, element.GetName().c_str()));
    }
    AddMethodRows(node, kMethodSlotCurr, element, panel);
    // The flag is set to 1 by CurrentMethodChannel. An element reached through its channel's node
    // gets a silent save and back pair; otherwise the rows come from MenuCurrMethodCommands.
    if (tree.fl_modifyMethodCommon == 1) {
        AddCommand(node, kLangMenuNext, kCmdSaveCurrSilent);
        AddCommand(node, kLangMenuBack, kCmdBack);
    } else {
        MenuCurrMethodCommands(node, element.GetName(), panel);
    }
}

void NewMethodElement(CMenu2* node, CElement& element, CPanel& panel) {
    AddMethodRows(node, kMethodSlotNew, element, panel);
    // Both branches add the same two commands; detectors and vaporizers put Next first, and the
    // other kinds put Back first.
    if (element.GetType() == TYPE_DET || element.GetType() == TYPE_VAP) {
        AddCommand(node, kLangMenuNext, kCmdSaveCurrSilent);
        AddCommand(node, kLangMenuBack, kCmdBack);
    } else {
        AddCommand(node, kLangMenuBack, kCmdBack);
        AddCommand(node, kLangMenuNext, kCmdSaveCurrSilent);
    }
}

void MethodFileList(CMenu2* node, const std::vector<std::string>& names, int32_t command) {
    for (size_t i = 0; i < names.size(); ++i) {
        // Each row's parameter is the file's position in names, so the command sees the file by
        // its place in the list as built.
        MakeMenuAction(node, names[i], kClassInstrument, 0, command, static_cast<int32_t>(i), 1);
    }
}

// A description wider than the row keeps its end, which tells the versions apart.
std::string FirmwareTitle(std::string text) {
    // Trailing line breaks are dropped first, so they do not count towards the width.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    if (text.size() > kFirmwareTitleWidth) {
        // For example, a 25-character text becomes ".." followed by its last 17 characters: 19 in
        // all. A text of exactly 19 characters is kept whole.
        text = ".." + text.substr(text.size() - (kFirmwareTitleWidth - 2));
    }
    return text;
}

void UsbFirmwareList(CMenu2* node, uint16_t position, const std::vector<std::string>& titles) {
    for (size_t i = 0; i < titles.size(); ++i) {
        // The number is the node's position in usbProgrammingNodes, and the parameter is the
        // title's index.
        MakeMenuAction(node, FirmwareTitle(titles[i]), kClassInstrument, position, kCmdUsbProgramming,
                       static_cast<int32_t>(i), 1);
    }
}

// What each rule of the refresh sees. A rule per kind of node answers true when the node on display is of its kind
// (and then it has been refreshed).
struct RefreshContext {
    // The node is tree.current when the refresh begins. previous differs from it on the cycle the
    // operator enters the node, which is how MethodFiles and UsbFirmwareFiles tell entering from
    // staying.
    MenuTree& tree;
    CMenu2* node;
    CMenu2* previous;
    CChromatograph& chromatograph;
    CPanel& panel;
};

bool ReadinessList(const RefreshContext& c) {
    if (c.node != c.tree.menuInfoMore) {
        return false;
    }
    Rebuild(c.node, [&] { MenuNotReadyCollect(c.node, c.chromatograph, c.panel); });
    return true;
}

// A detector's view on the service screen.
bool ServiceDetectorView(const RefreshContext& c) {
    // The node's index in detectorViewNodes is the detector's equal number. The rule reports the
    // node handled even when no detector matches, leaving its rows as they were.
    const int equal = c.tree.detectorViewNodes.IndexOf(c.node);
    if (equal < 0) {
        return false;
    }
    CDetector* detector = nullptr;
    for (uint16_t i = 0; i < c.chromatograph.GetDetectorsCount() && detector == nullptr; ++i) {
        CDetector* candidate = c.chromatograph.GetDetector(i);
        if (candidate != nullptr && candidate->GetEqualNumber() == static_cast<uint32_t>(equal)) {
            detector = candidate;
        }
    }
    if (detector != nullptr) {
        Rebuild(c.node, [&] { DetectorView(c.node, *detector, c.panel); });
    }
    return true;
}

bool ServiceAndBoardViews(const RefreshContext& c) {
    if (c.node == c.tree.menuService) {
        Rebuild(c.node, [&] { MenuServiceView(c.tree, c.node, c.panel); });
        return true;
    }
    if (c.node == c.tree.menuBoards) {
        Rebuild(c.node, [&] { MenuBoardProgrammingView(c.tree, c.node, c.panel); });
        return true;
    }
    return false;
}

bool Versions(const RefreshContext& c) {
    if (c.node != c.tree.menuInfo) {
        return false;
    }
    Rebuild(c.node, [&] { VersionView(c.node, c.chromatograph, c.panel); });
    return true;
}

// The current method's and the new method's menus.
bool MethodMenus(const RefreshContext& c) {
    // Both menus are rebuilt whole by functions given the tree, not through Rebuild here.
    if (c.node == c.tree.menuCurrMethod) {
        RebuildCurrMethodMenu(c.tree, c.panel);
        return true;
    }
    if (c.node == c.tree.menuNewMethod) {
        RebuildNewMethodMenu(c.tree, c.panel);
        return true;
    }
    return false;
}

bool Configuration(const RefreshContext& c) {
    if (c.node != c.tree.menuConfig) {
        return false;
    }
    ConfigView(c.tree, c.node, c.chromatograph, c.panel);
    return true;
}

bool SectionRoots(const RefreshContext& c) {
    for (size_t s = 0; s < kMenuSections; ++s) {
        // tree.*root reads the root member that the table names for section s.
        if (c.node == c.tree.*kSections[s].root) {
            Rebuild(c.node, [&] { SectionRoot(c.tree, c.node, s, c.chromatograph); });
            return true;
        }
    }
    return false;
}

// A section's all-elements node and its per-channel nodes.
bool SectionChildren(const RefreshContext& c) {
    for (size_t s = 0; s < kMenuSections; ++s) {
        if (c.node == c.tree.sectionNodes[s].all) {
            SectionChild(c.tree, c.node, s, c.chromatograph, c.panel, nullptr);
            return true;
        }
        // ChannelOf gives a channel position. When that position is no longer below the channel
        // count, the node is left as it was but still counts as handled.
        if (const int channel = c.tree.sectionNodes[s].ChannelOf(c.node); channel >= 0) {
            if (channel < c.chromatograph.GetChannelsCount()) {
                SectionChild(c.tree, c.node, s, c.chromatograph, c.panel,
                             &c.chromatograph.GetChannel(static_cast<uint16_t>(channel)));
            }
            return true;
        }
    }
    return false;
}

bool ElementSettings(const RefreshContext& c) {
    uint16_t type = 0;
    uint32_t equal = 0;
    // Find answers with the type and equal number that ConfigView recorded for this node.
    if (!c.tree.settingsElementNodes.Find(c.node, type, equal)) {
        return false;
    }
    if (CElement* element = ElementByEqualNumber(c.chromatograph, type, equal)) {
        Rebuild(c.node, [&] { AddSettingsRows(c.node, *element, c.panel); });
    }
    return true;
}

bool CurrentMethodChannel(const RefreshContext& c) {
    for (size_t i = 0; i < c.tree.currMethodChannelNodes.size(); ++i) {
        if (c.node == c.tree.currMethodChannelNodes[i]) {
            // The flag is set before the channel is looked up, so it is 1 even when the channel is
            // missing. The clear here is not followed by MenuTopAdjust.
            c.tree.fl_modifyMethodCommon = 1;
            if (CChannel* channel = ChannelByEqualNumber(c.chromatograph, static_cast<uint32_t>(i))) {
                MenuClearChildren(c.node);
                MenuChannelMethod(c.tree, c.node, *channel, c.panel);
            }
            return true;
        }
    }
    return false;
}

bool CurrentMethodElement(const RefreshContext& c) {
    uint16_t type = 0;
    uint32_t equal = 0;
    if (!c.tree.currMethodElementNodes.Find(c.node, type, equal)) {
        return false;
    }
    if (CElement* element = ElementByEqualNumber(c.chromatograph, type, equal)) {
        Rebuild(c.node, [&] { CurrMethodElement(c.tree, c.node, *element, c.panel); });
    }
    return true;
}

bool NewMethodChannelNode(const RefreshContext& c) {
    for (size_t i = 0; i < c.tree.newMethodChannelNodes.size(); ++i) {
        if (c.node == c.tree.newMethodChannelNodes[i]) {
            // The table index is used as the channel's equal number.
            if (CChannel* channel = ChannelByEqualNumber(c.chromatograph, static_cast<uint32_t>(i))) {
                Rebuild(c.node, [&] { NewMethodChannel(c.tree, c.node, *channel, c.panel); });
            }
            return true;
        }
    }
    return false;
}

bool NewMethodElementNode(const RefreshContext& c) {
    uint16_t type = 0;
    uint32_t equal = 0;
    if (!c.tree.newMethodElementNodes.Find(c.node, type, equal)) {
        return false;
    }
    if (CElement* element = ElementByEqualNumber(c.chromatograph, type, equal)) {
        Rebuild(c.node, [&] { NewMethodElement(c.node, *element, c.panel); });
    }
    return true;
}

// The method files, from the method index: built as the operator enters and again only when the index changed
// (a save, a delete), not on every cycle.
bool MethodFiles(const RefreshContext& c) {
    if (c.node != c.tree.menuLoadMethod && c.node != c.tree.menuDeleteMethod) {
        return false;
    }
    const bool load = c.node == c.tree.menuLoadMethod;
    // Slot 0 holds the load list's generation and slot 1 the delete list's, so each list tracks
    // its own.
    uint64_t& built = c.tree.methodListGeneration[load ? 0 : 1];
    // Rebuilds on the cycle the node is entered, or when the index's generation differs from the
    // one stored. MenuMethodNames is given a pointer to the stored generation.
    if (c.previous != c.node || c.panel.GetMethodIndex().Generation() != built) {
        const std::vector<std::string> names = MenuMethodNames(c.panel, &built);
        Rebuild(c.node, [&] { MethodFileList(c.node, names, load ? kCmdLoadMethod : kCmdDeleteMethod); });
    }
    return true;
}

// A board's firmware on the USB stick: read once as the operator enters, on the card's worker; the node is empty
// until the pass that finds the worker's list.
bool UsbFirmwareFiles(const RefreshContext& c) {
    const int found = c.tree.usbProgrammingNodes.IndexOf(c.node);
    if (found < 0) {
        return false;
    }
    const auto position = static_cast<uint16_t>(found);
    // The firmware list is requested only on entry.
    if (c.previous != c.node) {
        c.panel.AskUsbFirmwareList(position);
    }
    std::vector<std::string> titles;
    // On entry the node is rebuilt at once, empty unless the list is already there. On a later
    // cycle it is rebuilt only when the list arrives. For example, if the list arrives on the
    // third cycle after entry, the node stays empty until that cycle.
    if (c.panel.TakeUsbFirmwareList(position, titles) || c.previous != c.node) {
        Rebuild(c.node, [&] { UsbFirmwareList(c.node, position, titles); });
    }
    return true;
}

// The rules in the order they are asked; the first whose kind of node is on display refreshes it.
using RefreshRule = bool (*)(const RefreshContext&);
// Asked in this order; the first rule that returns true ends the refresh. A node that no rule
// matches keeps its rows.
constexpr RefreshRule kRefreshRules[] = {
    ReadinessList,        ServiceDetectorView,  ServiceAndBoardViews, Versions,
    MethodMenus,          Configuration,        SectionRoots,         SectionChildren,
    ElementSettings,      CurrentMethodChannel, CurrentMethodElement, NewMethodChannelNode,
    NewMethodElementNode, MethodFiles,          UsbFirmwareFiles,
};

}  // namespace menu_refresh

// Nothing is refreshed while no node is on display.
void MenuRefreshCurrent(MenuTree& tree, CMenu2* previous, CChromatograph& chromatograph, CPanel& panel) {
    // The node on display stays; only its children are made anew.
    if (tree.current == nullptr) {
        return;
    }
    const menu_refresh::RefreshContext context{tree, tree.current, previous, chromatograph, panel};
    for (const menu_refresh::RefreshRule rule : menu_refresh::kRefreshRules) {
        if (rule(context)) {
            return;
        }
    }
}
