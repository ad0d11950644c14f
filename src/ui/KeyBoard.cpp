// The panel controller's power button, the messages, events and board list it shows, and the menu build.
#include "ui/KeyBoard.h"

#include "instrument/Panel.h"
#include "ui/MenuBuilder.h"
#include "ui/MenuScreens.h"

namespace {
constexpr uint32_t kKeyBoardClassCommand = 10;
// With class 10, passed to MenuCommandResult so the screen is the one a load-method command would
// give.
constexpr uint32_t kKeyBoardCmdLoadMethod = 20;
}  // namespace

uint8_t CKeyBoard::PowerButton() { return i_panel->PowerButtonProcessing(i_menu); }

void CKeyBoard::ShowPanelMessage(uint32_t source, uint32_t number, uint32_t code) {
    ShowMessage(i_menu, *i_panel, source, number, code);
}

// Without a model the record gets no screen and is dropped.
void CKeyBoard::ShowEvent(uint32_t source, uint32_t number, uint32_t code) {
    if (i_panel->GetChrom() != nullptr) {
        ShowEventMessage(i_menu, *i_panel->GetChrom(), source, number, code);
    }
}

uint8_t CKeyBoard::ShowBoardList(const DeviceList& boards, uint8_t boardCount, const uint32_t* stored,
                                 uint8_t storedCount) {
    // Starts at 0 and is set through the reference by ShowBoardListChanges.
    uint8_t made = 0;
    ShowBoardListChanges(i_menu, boards, boardCount, stored, storedCount, made);
    return made;
}

void CKeyBoard::ShowUnreadableFiles(const std::vector<std::string>& unitPaths) {
    if (!unitPaths.empty()) {
        // The lambda copies the paths, so the list still exists when a queued screen opens on a
        // later pass.
        ShowScreen([this, unitPaths] { ::ShowUnreadableFiles(i_menu, unitPaths); });
    }
}

void CKeyBoard::ShowMethodLoaded() {
    MenuCommandResult(i_menu, i_panel->GetChrom(), kKeyBoardClassCommand, 0, kKeyBoardCmdLoadMethod, 0, *i_panel);
}

void CKeyBoard::BuildMenu() {
    // Without a panel nothing is built and the tree stays as it was.
    if (i_panel != nullptr) {
        MenuBuilder(i_menu, *i_panel);
    }
}
