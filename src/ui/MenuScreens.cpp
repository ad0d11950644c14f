#include "ui/MenuScreens.h"

#include "files/LangStrings.h"
#include "platform/Console.h"

CMenu2* ShowMessage(CMenu2* current, CMenu2*, CPanel&, uint32_t source, uint32_t number, uint32_t code) {
    platform::Con().Printf("ShowMessage %u %u %u\n", source, number, code);
    return current;
}

void MenuCommandResult(CMenu2*&, CChromatograph*, uint32_t addrClass, uint32_t number, uint32_t code, uint32_t sub,
                       CPanel&) {
    platform::Con().Printf("MenuCommandResult %u %u %u %u\n", addrClass, number, code, sub);
}

void ShowProgressScreen(uint16_t titleString, uint16_t rowString, const char* value) {
    platform::Con().Printf("MenuShow %s: %s %s\n", GetLangString(titleString, 0).c_str(),
                           GetLangString(rowString, 0).c_str(), value);
}
