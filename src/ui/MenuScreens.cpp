#include "ui/MenuScreens.h"

#include <memory>
#include <string>

#include "base/TextUtils.h"
#include "files/LangStrings.h"
#include "platform/Console.h"
#include "ui/Menu2.h"
#include "ui/MenuFactories.h"
#include "ui/MenuShow.h"

uint8_t listCountdown = 0;
uint8_t fl_modifyMethodCommon = 0;

CMenu2* ShowMessage(CMenu2* current, CMenu2*, CPanel&, uint32_t source, uint32_t number, uint32_t code) {
    platform::Con().Printf("ShowMessage %u %u %u\n", source, number, code);
    return current;
}

CMenu2* ShowEventMessage(CMenu2* current, CMenu2*, CChromatograph&, uint32_t, uint32_t, uint32_t) { return current; }

CMenu2* ShowBoardListChanges(CMenu2* current, const DeviceList&, uint8_t, const uint32_t*, uint8_t, uint8_t&) {
    return current;
}

void MenuCommandResult(CMenu2*&, CChromatograph*, uint32_t addrClass, uint32_t number, uint32_t code, uint32_t sub,
                       CPanel&) {
    platform::Con().Printf("MenuCommandResult %u %u %u %u\n", addrClass, number, code, sub);
}

void MenuCloseList(CMenu2*&) {}

void RefreashCurrMethod(CMenu2*, CChromatograph&, CPanel&) {}

void RefreashNewMethod(CMenu2*, CChromatograph&, CPanel&) {}

void ShowProgressScreen(uint16_t titleString, uint16_t rowString, const char* value) {
    const char* shown = value == nullptr ? "" : value;
    platform::Con().Printf("MenuShow %s: %s %s\n", GetLangString(titleString, 0).c_str(),
                           GetLangString(rowString, 0).c_str(), shown);
    // A screen of its own for the moment: the transfer holds mainMutex, so nothing else draws meanwhile.
    auto screen = std::make_unique<CMenu2>();
    std::string title;
    screen->SetTitle(Utf8ToDisplayString(title, GetLangString(titleString, 0).c_str()));
    CMenu2* row = MakeMenuItem(screen.get(), GetLangString(rowString, 0));
    row->SetValueText(shown);
    row->SetHasValue(1);
    row->ClearEditable();
    MenuShow(screen.get(), 0, "");
    MenuClearChildren(screen.get());
}
