// The board hub's reach into the model, the device list, the event queue and the removal list.
#include "bus/Adapter.h"

#include <cstring>

#include "base/ByteOrder.h"
#include "services/Log.h"
#include "model/MessageQueue.h"
#include "services/RemoveList.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "platform/Console.h"
#include "regulation/Detector.h"

// A bad index, or no list wired, prints each board's type, subtype and unique number (hex) and
// then throws the text pointer itself, so a catcher must take a const char*. A valid index hands
// back a board the list still owns.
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

// Zero when no list is wired, so a loop up to the count never reaches GetDevice's throw.
uint32_t CAdapter::GetDevicesCount() const {
    return deviceList != nullptr ? static_cast<uint32_t>(deviceList->size()) : 0;
}

// An event posted before the queue is wired is lost without a trace.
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
    // The stamp is the clock's whole seconds, or 0 when no clock is wired.
    const uint32_t now = globalTime != nullptr ? globalTime->GetValueInSecondsOnly() : 0;
    removeList->Push(now, std::move(element));
}

void CAdapter::LogText(const std::string& text) {
    if (logObject != nullptr) {
        logObject->AddEvent(text);
    }
}

// The chromatograph maps the element to a start number with two reserved values. The no-channel
// number ends nothing, and the all-channels number stops every channel. Any other value stops only
// the channel holding that start number, if there is one.
void CAdapter::StopElementAnalysis(CElement* element) {
    if (element == nullptr || chromatograph == nullptr) {
        return;
    }
    const int16_t n = chromatograph->GetElementStartNumber(element->GetUniqueNumber());
    if (n == chromatograph->GetNoChannelNumber()) {
        return;
    }
    const uint32_t now = globalTime != nullptr ? globalTime->GetValueInSecondsOnly() : 0;
    if (n == chromatograph->GetAllChannelsNumber()) {
        for (uint16_t i = 0; i < chromatograph->GetChannelsCount(); ++i) {
            chromatograph->GetChannel(i).StopAnalysis(now);
        }
        return;
    }
    if (CChannel* channel = chromatograph->GetChannelByStartNumber(static_cast<uint8_t>(n))) {
        channel->StopAnalysis(now);
    }
}

// A mark other than 0 or 1 is ignored. The first mark-1 sample of a run raises the channel's count
// once, because IsSaving is read before SetSaving(1). Example: 250 samples with mark 1, then one
// with mark 0, give blocks of 100 at the 100th and 200th sample and one of 50 at the end.
void CAdapter::SaveDetectorValue(CDetector* detector, float value, uint8_t mark) {
    if (detector == nullptr || chromatograph == nullptr) {
        return;
    }
    CChannel* channel = chromatograph->GetChannelByElement(detector->CElement::GetUniqueNumber());
    if (channel == nullptr) {
        return;
    }
    if (mark == 1) {
        if (!detector->IsSaving()) {
            // The channel counts the detectors whose run is under way; its files close on this count.
            channel->SetSavingDetCount(static_cast<uint16_t>(channel->GetSavingDetCount() + 1));
        }
        detector->SetSaving(1);
        detector->PushSaveValue(value);
        if (detector->GetSaveQueueSize() >= kDataBlockValues) {
            SaveToLog(detector, channel);
        }
        return;
    }
    if (mark == 0) {
        // The run's tail goes out now, file open or not: kept back, it would open the next run's first block.
        if (detector->GetSaveQueueSize() != 0) {
            SaveToLog(detector, channel);
        }
        // Only a detector that counted itself gives its place back, and the count never drops
        // below zero.
        if (detector->IsSaving() && channel->GetSavingDetCount() > 0) {
            channel->DecSavingDetCount();
        }
        detector->SetSaving(0);
    }
}

// The header holds the unique number as the detector class answers it (big-endian), then subtype,
// component number, frequency and the value count. Each value follows as its float bits,
// big-endian, in queue order, leaving the queue empty. Example: 100 values make 8 + 400 = 408
// bytes.
void CAdapter::SaveToLog(CDetector* detector, CChannel* channel) {
    platform::Con().Print("RUN: SaveToLog\n");
    const uint32_t count = detector->GetSaveQueueSize();
    std::string block(kDataBlockHeader + 4 * static_cast<size_t>(count), '\0');
    uint8_t* bytes = reinterpret_cast<uint8_t*>(block.data());
    PutBigEndian32(bytes, detector->GetUniqueNumber());
    bytes[4] = static_cast<uint8_t>(detector->GetSubType());
    bytes[5] = static_cast<uint8_t>(detector->GetCompNumber());
    bytes[6] = detector->GetFrequency();
    bytes[7] = static_cast<uint8_t>(count);
    for (uint32_t k = 0; k < count; ++k) {
        const float value = detector->PopSaveValue();
        uint32_t bits = 0;
        // memcpy takes the float's bit pattern without breaking type aliasing.
        std::memcpy(&bits, &value, sizeof bits);
        PutBigEndian32(bytes + kDataBlockHeader + 4 * k, bits);
    }
    channel->PushDetSaveData(block);
}

// One shared function-local log serves every hub without one, and any null hub.
CLog& HubLog(const CAdapter* hub) {
    if (hub != nullptr && hub->GetLog() != nullptr) {
        return *hub->GetLog();
    }
    static CLog unwired;
    return unwired;
}
