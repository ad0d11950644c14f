#include "ui/KeyBoard.h"

#include "instrument/Panel.h"
#include "ui/MenuScreens.h"

namespace {
constexpr uint32_t kKeyBoardClassCommand = 10;
constexpr uint32_t kKeyBoardCmdLoadMethod = 20;
}  // namespace

uint8_t CKeyBoard::PowerButton() { return i_panel->PowerButtonProcessing(i_currMenu, i_menuRoot); }

void CKeyBoard::ShowPanelMessage(uint32_t source, uint32_t number, uint32_t code) {
    i_currMenu = ShowMessage(i_currMenu, i_menuRoot, *i_panel, source, number, code);
}

void CKeyBoard::ShowEvent(uint32_t source, uint32_t number, uint32_t code) {
    if (i_panel->GetChrom() != nullptr) {
        i_currMenu = ShowEventMessage(i_currMenu, i_menuRoot, *i_panel->GetChrom(), source, number, code);
    }
}

uint8_t CKeyBoard::ShowBoardList(const DeviceList& boards, uint8_t boardCount, const uint32_t* stored,
                                 uint8_t storedCount) {
    uint8_t made = 0;
    i_currMenu = ShowBoardListChanges(i_currMenu, boards, boardCount, stored, storedCount, made);
    return made;
}

void CKeyBoard::ShowMethodLoaded() {
    MenuCommandResult(i_currMenu, i_panel->GetChrom(), kKeyBoardClassCommand, 0, kKeyBoardCmdLoadMethod, 0, *i_panel);
}
