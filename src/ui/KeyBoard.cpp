#include "ui/KeyBoard.h"

#include <algorithm>

#include "services/MessageQueue.h"
#include "instrument/Panel.h"
#include "platform/Console.h"
#include "ui/MenuScreens.h"

uint8_t CKeyBoard::PowerButton() { return panel->PowerButtonProcessing(currMenu, menuRoot); }

void CKeyBoard::ShowPanelMessage(const MessageRecord& record) {
    currMenu = ShowMessage(currMenu, menuRoot, *panel, record.source, record.number, record.code);
}

void CKeyBoard::ShowEventMessage(const MessageRecord& record) {
    platform::Con().Printf("ShowEventMessage %u %u %u\n", record.source, record.number, record.code);
}

void CKeyBoard::NotifyParamChanged(uint32_t addrClass, uint32_t number, uint32_t param) {
    platform::Con().Printf("NotifyParamChanged %u %u %u\n", addrClass, number, param);
}

uint8_t CKeyBoard::ShowDeviceListChanges(const std::vector<uint32_t>& boards, const std::vector<uint32_t>& stored) {
    uint8_t changed = 0;
    for (uint32_t number : stored) {
        if (std::find(boards.begin(), boards.end(), number) == boards.end()) {
            platform::Con().Printf("--%u\n", number);
            changed = 1;
        }
    }
    for (uint32_t number : boards) {
        if (std::find(stored.begin(), stored.end(), number) == stored.end()) {
            platform::Con().Printf("++%u\n", number);
            changed = 1;
        }
    }
    return changed;
}
