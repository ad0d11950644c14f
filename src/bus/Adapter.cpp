#include "bus/Adapter.h"

#include "control/Log.h"
#include "control/MessageQueue.h"
#include "control/RemoveList.h"
#include "model/ClockThread.h"
#include "platform/Console.h"

CDevice* CAdapter::GetDevice(uint8_t index) {
    if (deviceList == nullptr || index >= deviceList->size()) {
        static const char* const kText = "Error: CAdapter: Device nothing";
        platform::Console& con = platform::Con();
        con.Printf("%s = %d\n", kText, index);
        con.Print("Devices: ");
        if (deviceList != nullptr) {
            for (const std::unique_ptr<CDevice>& device : *deviceList) {
                con.Printf("(%d %d %x) ", device->GetType(), device->GetSubType(), device->GetBoardUniqueNumber());
            }
        }
        con.Print("\n");
        throw kText;
    }
    return (*deviceList)[index].get();
}

uint32_t CAdapter::GetDevicesCount() const {
    return deviceList != nullptr ? static_cast<uint32_t>(deviceList->size()) : 0;
}

void CAdapter::PostEvent(uint32_t source, uint32_t number, uint32_t code) {
    if (eventQueue != nullptr) {
        eventQueue->Post(source, number, code);
    }
}

void CAdapter::PushToRemoveList(std::unique_ptr<CElement> element) {
    if (removeList == nullptr) {
        // Something may still point at it: better kept for good than deleted under a reader.
        platform::Con().Print("Error: CAdapter: no RemoveList\n");
        (void)element.release();
        return;
    }
    const uint32_t now = globalTime != nullptr ? globalTime->GetValueInSecondsOnly() : 0;
    removeList->Push(now, std::move(element));
}

void CAdapter::LogText(const std::string& text) {
    if (logObject != nullptr) {
        logObject->AddEvent(text);
    }
}
