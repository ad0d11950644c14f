// The poll of multi-position valves on a valve port: positions asked in turn, by mode.
#include <mutex>
#include <string>
#include <string_view>

#include "instrument/Panel.h"
#include "link/ExtPanel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "model/MultiPosValve.h"
#include "platform/Console.h"
#include "platform/Mutex.h"

namespace {

// The port's COM mode picks the poll; any mode other than these two polls nothing.
constexpr uint8_t kPollModeSerialValve = 1;
constexpr uint8_t kPollModeValvesWithIds = 2;
// The mode-2 poll asks IDs 0-9, then a valve that has none.
constexpr uint8_t kPollNoIdStep = 10;
constexpr uint8_t kPollSecondsPerMinute = 60;

PeripheralCadr ValveText(std::string_view text) {
    PeripheralCadr cadr{};
    // Longer text is cut to the size of Data.
    const size_t n = text.size() < sizeof cadr.Data ? text.size() : sizeof cadr.Data;
    for (size_t i = 0; i < n; ++i) {
        cadr.Data[i] = static_cast<uint8_t>(text[i]);
    }
    cadr.Length = static_cast<uint8_t>(n);
    return cadr;
}

uint8_t PollSecondsNow(const CPanel& panel) {
    const ClockThread* time = panel.GetGlobalTime();
    return static_cast<uint8_t>(time != nullptr ? time->GetSecondsOfMinute() : 0);
}

// Seconds from `last` to `now`, both seconds of the minute.
uint8_t PollSecondsSince(uint8_t last, uint8_t now) {
    // The minute wrap is undone: last 58 and now 3 give 3 + 60 - 58 = 5.
    return static_cast<uint8_t>(now >= last ? now - last : now + kPollSecondsPerMinute - last);
}

}  // namespace

void CExtPanel::PeriferyValvePoll(uint8_t port) {
    if (!IsSerialPort(port) || Panel == nullptr || Panel->GetChrom() == nullptr) {
        return;
    }
    CChromatograph& chrom = *Panel->GetChrom();
    const uint8_t mode = Panel->Ports().GetComPortMode(port);
    if (mode == kPollModeSerialValve) {
        CMultiPosValve* valve = chrom.GetMultiPosValveByPort(port);
        if (valve == nullptr) {
            // With no valve yet on the port, "0ID*" and "VR" are queued and no last command is
            // recorded.
            QueuePortRaw(port, ValveText("0ID*\r"));
            QueuePortRaw(port, ValveText("VR\r"));
            return;
        }
        if (valve->IsPosCountKnown() == 0) {
            // NP is asked on every pass until ValveKnown marks the count as known.
            QueuePortRaw(port, ValveText("NP\r"));
            valve->SetLastCommand("NP");
            return;
        }
        const uint8_t current = valve->GetCurrentPosition();
        // GO is sent only while the element's stage is not 0 and the wanted position differs from
        // the reported one; position 2 gives "GO3".
        if (chrom.GetElementStage(valve->GetUniqueNumber()) != 0 && current != valve->GetHWPosition()) {
            platform::Con().Printf("tempVV->GetCurrentPosition() %u tempVV->GetHWPosition() %u\n", current,
                                   valve->GetHWPosition());
            // The valve counts its positions from 1.
            QueuePortRaw(port, ValveText("GO" + std::to_string(current + 1u) + "\r"));
        }
        QueuePortRaw(port, ValveText("CP\r"));
        valve->SetLastCommand("CP");
        const uint8_t now = PollSecondsNow(*Panel);
        // Adds the seconds since the last pass, kept within a byte; the CP answer sets the count
        // back to 0.
        noStateSec[port] = static_cast<uint8_t>((noStateSec[port] + PollSecondsSince(lastSec[port], now)) & 0xFF);
        lastSec[port] = now;
        return;
    }
    if (mode != kPollModeValvesWithIds) {
        return;
    }
    uint8_t& step = valvePollIndex[port];
    // Steps run from 0 to 10, and a value out of that range starts over at 0.
    if (step > kPollNoIdStep) {
        step = 0;
    }
    CMultiPosValve* valve = step < kPollNoIdStep ? chrom.GetMultiPosValveByPortAndID(port, step) : nullptr;
    if (valve == nullptr) {
        const std::string prefix = step < kPollNoIdStep ? std::string(1, static_cast<char>('0' + step)) : "";
        // An ID not yet seen is asked as "4ID" with a CR, while step 10 sends a plain "ID" with a
        // CR.
        QueuePortRaw(port, ValveText(prefix + "ID\r"));
    } else {
        QueuePortRaw(port, ValveText(std::string(1, static_cast<char>('0' + step)) + "CP\r"));
        valve->SetLastCommand("CP");
        const uint8_t now = PollSecondsNow(*Panel);
        // Silence grows the way noStateSec does in mode 1 and is cleared by the CP answer in
        // ValveBusLineProcessing.
        valve->SetSilenceSeconds(
            static_cast<uint8_t>((valve->GetSilenceSeconds() + PollSecondsSince(valve->GetLastPollSecond(), now)) & 0xFF));
        valve->SetLastPollSecond(now);
    }
    // Eleven passes make one round: IDs 0 to 9, then the valve without an ID.
    step = step >= kPollNoIdStep ? 0 : static_cast<uint8_t>(step + 1);
}
