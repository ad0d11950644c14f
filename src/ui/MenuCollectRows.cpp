// The row sink's value, choice and indexed rows, within a node's room.
#include "ui/MenuCollectRows.h"

#include "base/TextUtils.h"
#include "model/LangStrings.h"
#include "model/Element.h"
#include "regulation/GasChannel.h"
#include "platform/Console.h"
#include "ui/Menu2.h"
#include "ui/MenuElementRows.h"
#include "ui/MenuFactories.h"

// The text stays UTF-8 here; the factories convert titles when they make a row.
std::string MenuRowText(uint16_t id, uint16_t entry) { return GetLangString(id, entry); }

bool MenuRowSink::Room() {
    // 255 children fill a node, so room means strictly fewer than kMaxEntries.
    if (node_ != nullptr && node_->GetChildCount() < CMenu2::kMaxEntries) {
        return true;
    }
    // reported_ belongs to this sink, so each build prints at most one line per full node; a null
    // node refuses quietly. The title is converted back to UTF-8 for the console.
    if (node_ != nullptr && !reported_) {
        reported_ = true;
        platform::Con().Printf("Menu: '%s' is full, rows left out\n", DisplayToUtf8(node_->GetTitle()).c_str());
    }
    return false;
}

CMenu2* MenuRowSink::Value(const std::string& title, const CElement& bound, int32_t code) {
    // Checking Room first keeps the factory's own refusal line from printing for every row; a row
    // left out answers null.
    return Room() ? MakeMenuValue(node_, title, class_, MenuElementNumber(bound), code, MENU_KIND_NUMBER) : nullptr;
}

CMenu2* MenuRowSink::Choice(const std::string& title, const CElement& bound, int32_t code) {
    return Room() ? MakeMenuChoice(node_, title, class_, MenuElementNumber(bound), code, MENU_KIND_CHOICE, panel_)
                  : nullptr;
}

CMenu2* MenuRowSink::Indexed(const std::string& title, const CElement& bound, int32_t code, int32_t sub,
                             uint8_t sign) {
    return Room() ? MakeMenuSigned(node_, title, class_, MenuElementNumber(bound), code, sub, sign) : nullptr;
}

CMenu2* MenuRowSink::IndexedChoice(const std::string& title, const CElement& bound, int32_t code, int32_t sub) {
    return Room() ? MakeMenuChoiceSub(node_, title, class_, MenuElementNumber(bound), code, sub, MENU_KIND_CHOICE, panel_)
                  : nullptr;
}

CMenu2* MenuRowSink::Command(const std::string& title, const std::string& altTitle, const CElement& bound,
                             int32_t code) {
    // Kind 1 with command 1 and submenu 0, so FillChoices gives the command row its choice texts.
    return Room() ? MakeMenuValueAlt(node_, title, altTitle, class_, MenuElementNumber(bound), code, MENU_KIND_CHOICE, 1,
                                     0, panel_)
                  : nullptr;
}

CMenu2* MenuRowSink::GasView(const std::string& title, const CGasChannel& gasChannel) {
    return Room() ? MenuGasViewRow(node_, title, gasChannel) : nullptr;
}

void MenuRowSink::Closing() {
    // Each row checks room on its own: with 254 children "Next" is added, then "Back" is refused
    // and the full line printed.
    if (Room()) {
        AddNavNext(node_);
    }
    if (Room()) {
        AddNavPrev(node_);
    }
}
