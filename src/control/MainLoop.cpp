// The main loop's pass: requests, signals board, channels, start lines, ovens, fans, hydrogen leaks, queues,
// heaters and the removal list.
#include "control/MainLoop.h"

#include <unistd.h>

#include <mutex>

#include "bus/Adapter.h"
#include "bus/PowerModule.h"
#include "control/ChannelCycle.h"
#include "control/ElementRetiring.h"
#include "control/PeriferyStart.h"
#include "services/Log.h"
#include "model/MessageQueue.h"
#include "files/ArchitectureFile.h"
#include "files/ConfigFile.h"
#include "files/StartupFiles.h"
#include "accessories/ExtDev.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "model/Injector.h"
#include "platform/Console.h"
#include "platform/Mutex.h"
#include "regulation/Detector.h"
#include "regulation/TempControl.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "bus/ExtSignals.h"
#include "ui/KeyBoard.h"

namespace {
// Posted through the hub once for each detector whose burn error reads 1; ServeQueues then sets
// that error to 2, so the same detector does not post it again while it stays 2.
constexpr uint32_t kErrorDontBurn = 1540;
// Posted to the panel for each detector that needs a thermostat and has none, in a channel that is
// neither off nor cooling; that channel is then switched off.
constexpr uint32_t kErrorWithoutTherm = 1543;
// Posted through the hub once per injector, right after the emergency stop, when a hydrogen leak
// outlasts kLeakHoldSeconds.
constexpr uint32_t kHydrogenLeakage = 1561;
// Only injectors of this gas type are watched for leaks; CheckHydrogenLeaks skips every other
// injector.
constexpr uint8_t kGasHydrogen = 3;
constexpr uint8_t kStartSourceExt1 = 3;  // START_SOURCE_EXT_1; port 2 is the next

// Output codes of the signals board, per external port 1 and 2.
struct PortCodes {
    uint8_t begin;    // analysis began, and 5 s after it ended
    uint8_t after;    // 3 s after the start, and first at the end
    uint8_t end;      // at the end, after `after`
};
// Indexed by port minus one. Port 1 sends 2 when an analysis starts, 4 three seconds later, 4 then
// 1 at the end, and 2 again five seconds after the end.
constexpr PortCodes kPortCodes[2] = {
    {2, 4, 1},
    {8, 14, 7},
};
}  // namespace

// Steps runs with mainMutex held. The guard lets go on return and after the catch, so a step that
// throws skips the rest of that pass but never leaves the lock held.
void CMainLoop::Pass() {
    std::unique_lock<platform::Mutex> lock(p.mainMutex);
    try {
        Steps();
    } catch (...) {
        // The lock goes with the guard; the pass waits its period like any other.
        platform::Con().Print("main catch\n");
    }
}

// The order matters. Requests are gathered first. The start-line inputs then add to them, and
// ServeChannels uses them. The all-off test runs after the channels are served, and the
// all-cooling test after CheckOvens.
void CMainLoop::Steps() {
    // Sets this thread's mark to 0. The fault handler installed at start-up prints this mark
    // through the log.
    p.log.SetThreadMark(kActivityCode);
    p.signals.KeepAlive();
    // Null when no board is a power module. The oven, fan and relay steps then leave the relay and
    // the fan alone.
    CPowerModule* power = FindPowerModule();
    ReadLateBoards();
    TakeRequests();
    PeriferyStartProcessing(p.panel, p.chrom, startRequest);
    p.keyboard.PowerButton();
    ServeSignalsBoard();
    ServeChannels();
    ServeStartLines();
    bool allOff = true;
    // The loop stops at the first channel that is not off. With no channels both flags stay true,
    // and CheckFan does nothing.
    for (uint16_t i = 0; i < p.chrom.GetChannelsCount() && allOff; ++i) {
        allOff = p.chrom.GetChannel(i).GetDisplayStage() == STAGE_OFF;
    }
    CheckOvens(power);
    bool allCooling = true;
    for (uint16_t i = 0; i < p.chrom.GetChannelsCount() && allCooling; ++i) {
        allCooling = p.chrom.GetChannel(i).GetDisplayStage() == STAGE_COOLING;
    }
    CheckFan(power, allOff, allCooling);
    RelayOffAfterCooling(power);
    CheckHydrogenLeaks();
    ServeQueues();
    TickHeaters();
    SweepRemoveList();
}

// Only the first power module in the device list is returned. TickHeaters still ticks every power
// module.
CPowerModule* CMainLoop::FindPowerModule() const {
    for (const auto& board : p.devices) {
        if (board->GetType() == kBoardPowerModule) {
            return static_cast<CPowerModule*>(board.get());
        }
    }
    return nullptr;
}

// A board's files are read on the card's worker and applied under the lock in the order asked (its
// architecture before its configuration); it counts as read once asked, so a pass asks once.
void CMainLoop::ReadLateBoards() {
    // Boards not yet configured are skipped. A board that becomes configured later has its files
    // asked for on the next pass.
    for (const auto& board : p.devices) {
        if (board->IsConfigured() == 0) {
            continue;
        }
        if (board->IsArchRead() == 0) {
            ReadArchitectureFileOffLock(p.panel, board->GetBoardUniqueNumber());
            if (board->GetType() == kBoardGasModule) {
                p.panel.Status().SetGasModulePresent();
            } else if (board->GetType() == kBoardFuncRegulator) {
                p.panel.Status().SetFuncRegulatorPresent();
            }
            board->SetArchRead();
        }
        if (board->IsConfigRead() == 0) {
            ReadConfigFileOffLock(p.panel, board->GetBoardUniqueNumber(), 0);
            board->SetConfigRead();
        }
    }
}

void CMainLoop::TakeRequests() {
    // Cleared every pass, so a request lasts one pass only. Entries that nothing set stay 0 for
    // ChannelProcessing.
    startRequest.fill(0);
    // Keys 0 and 1 feed request bytes 0 and 1. Each key's request is cleared at the keyboard, so
    // one press counts once.
    for (uint8_t key = 0; key < 2; ++key) {
        if (p.keyboard.GetStartRequest(key) != 0) {
            startRequest[key] = 1;
            p.keyboard.SetStartRequest(key, 0);
        }
    }
    // Bounded by both the channel count and the array size, so channels past the array never read
    // a panel request.
    for (uint16_t c = 0; c < p.chrom.GetChannelsCount() && c < startRequest.size(); ++c) {
        const uint8_t index = static_cast<uint8_t>(c);
        const uint8_t stage = p.chrom.GetChannel(c).GetStage();
        if (p.panel.Status().GetStartRequest(index) != 0) {
            if (stage == STAGE_READY || stage == STAGE_WAIT_START) {
                startRequest[c] = 1;
            }
            // The panel's request is cleared even when the stage refuses it. A start asked in the
            // wrong stage is dropped, not kept for later.
            p.panel.Status().SetStartRequest(index, 0);
        }
        if (p.panel.Status().GetStopRequest(index) != 0) {
            // A stop sets the same byte as a start. Which one it means follows only from the stage
            // the channel was in when it was accepted.
            if (stage == STAGE_ANALYSIS) {
                startRequest[c] = 1;
            }
            p.panel.Status().SetStopRequest(index, 0);
        }
    }
}

void CMainLoop::ServeSignalsBoard() {
    // Bits 0x2 and 0x8 are the ready inputs of ports 1 and 2. Bits 0x1 and 0x4 are their start
    // lines, read by StartInput.
    const uint32_t bits = p.signals.GetInputLines();
    p.chrom.SetExtReadyInput(0, (bits & 0x2) != 0 ? 1 : 0);
    p.chrom.SetExtReadyInput(1, (bits & 0x8) != 0 ? 1 : 0);
    ReadyOutput(1, 15, 16, "SET_RDY_OUT1 ", "CLEAR_RDY_OUT1  ");
    ReadyOutput(2, 5, 6, "SET_RDY_OUT2 ", "CLEAR_RDY_OUT2  ");
    // The previous inputs are read before SetLastInputs stores this pass's bits, so StartInput
    // compares against the last pass.
    const uint32_t previous = p.signals.GetLastInputs();
    StartInput(bits, previous, 1);
    StartInput(bits, previous, 2);
    p.signals.SetLastInputs(bits);
}

void CMainLoop::ReadyOutput(uint8_t port, uint8_t setCode, uint8_t clearCode, const char* setText,
                            const char* clearText) {
    const uint8_t output = static_cast<uint8_t>(port - 1);
    const uint8_t ready = p.chrom.IsExtPortChannelReady(port) ? 1 : 0;
    // A command and a console line go out only when readiness changes. An output already in the
    // wanted state sends nothing.
    if (ready == p.signals.GetReadyOutputState(output)) {
        return;
    }
    p.signals.SendOutputCommand(ready != 0 ? setCode : clearCode);
    platform::Con().Print(ready != 0 ? setText : clearText);
    p.signals.SetReadyOutputState(output, ready);
}

void CMainLoop::StartInput(uint32_t bits, uint32_t previous, uint8_t port) {
    const uint32_t mask = port == 1 ? 0x1 : 0x4;
    // Acts only on a rising edge: the bit is set now and was clear last pass. A line held high
    // therefore starts once.
    if ((bits & mask) == 0 || (previous & mask) != 0) {
        return;
    }
    // Port 1 gives source 3 and port 2 gives source 4.
    const uint8_t source = static_cast<uint8_t>(kStartSourceExt1 + port - 1);
    if (CChannel* channel = p.chrom.GetChannelByExtPort(port)) {
        const uint8_t s = channel->GetStartNumber();
        // A channel already in analysis is not started again, but its start source is still set.
        // An out-of-range start number is ignored.
        if (channel->GetStage() != STAGE_ANALYSIS && s < startRequest.size()) {
            startRequest[s] = 1;
        }
        channel->SetStartSource(source);
    }
    // Printed on every rising edge, even when no channel is bound to the port.
    platform::Con().Printf("START_SOURCE_EXT_%u %u\n", static_cast<unsigned>(port),
                           static_cast<unsigned>(p.signals.GetStartTime(source)));
}

void CMainLoop::ServeChannels() {
    for (uint16_t c = 0; c < p.chrom.GetChannelsCount(); ++c) {
        CChannel& channel = p.chrom.GetChannel(c);
        const uint8_t stage = channel.GetDisplayStage();
        // The thermostat check applies only to channels that are running. A channel that is off or
        // cooling is not switched off for it.
        if (stage != STAGE_OFF && stage != STAGE_COOLING) {
            bool missing = false;
            for (uint16_t d = 0; d < channel.GetDetectorsCount(); ++d) {
                CDetector* detector = channel.GetDetector(d);
                if (detector != nullptr && detector->NeedsThermostat() && !detector->HasThermostat()) {
                    p.panel.PostPanelMessage(0, detector->CElement::GetUniqueNumber(), kErrorWithoutTherm);
                    missing = true;
                }
            }
            if (missing) {
                channel.SwitchOff();
            }
        }
        // ChannelProcessing runs for every channel, including one just switched off. Channels
        // beyond the request array get 0.
        ChannelProcessing(p.panel, channel, c < startRequest.size() ? startRequest[c] : 0);
    }
}

void CMainLoop::ServeStartLines() {
    const uint32_t now = p.clock.GetValueInSecondsOnly();
    for (uint16_t i = 0; i < p.chrom.GetExtDevsCount(); ++i) {
        CExtDev* device = p.chrom.GetExtDev(i);
        // Only manual external devices on port 1 or 2 whose element belongs to a channel drive the
        // lines. Devices on the same port share one ReadyPort.
        if (device == nullptr || !device->IsManualExtDev()) {
            continue;
        }
        CChannel* channel = p.chrom.GetChannelByElement(device->GetUniqueNumber());
        const uint8_t port = device->GetExtPort();
        if (channel == nullptr || (port != 1 && port != 2)) {
            continue;
        }
        ReadyPort& state = readyPorts[port - 1];
        const PortCodes& codes = kPortCodes[port - 1];
        const uint8_t activity = p.chrom.GetElementStage(device->GetUniqueNumber()) == STAGE_ANALYSIS ? 1 : 0;
        // Commands go out only when the device's analysis state changes. A pass with no change
        // sends only the timed pulses below.
        if (activity != state.lastActivity) {
            state.lastActivity = activity;
            if (activity != 0) {
                const uint32_t stamp = channel->IsTapStartTime() != 0 ? channel->GetTapStartTime()
                                                                      : channel->GetStartTime();
                // The stamp goes in the upper 16 bits and the port in the lowest bit. For example,
                // stamp 100 on port 2 sends 100 × 65536 + 1 = 6553601.
                p.signals.SendPortStartTime((stamp << 16) + (port == 2 ? 1u : 0u));
                state.startPulseTime = now;
                p.signals.SendOutputCommand(codes.begin);
            } else {
                p.signals.SendOutputCommand(codes.after);
                p.signals.SendOutputCommand(codes.end);
                state.readyPulseTime = now;
            }
        }
        // Three seconds after a start, `after` is sent once. Clearing startPulseTime keeps it from
        // repeating.
        if (state.lastActivity != 0 && state.startPulseTime != 0 &&
            SecondsElapsed(state.startPulseTime, now) >= kStartPulseSeconds) {
            p.signals.SendOutputCommand(codes.after);
            state.startPulseTime = 0;
        }
        // Five seconds after an end, `begin` is sent once. Clearing readyPulseTime keeps it from
        // repeating.
        if (state.lastActivity == 0 && state.readyPulseTime != 0 &&
            SecondsElapsed(state.readyPulseTime, now) >= kReadyPulseSeconds) {
            p.signals.SendOutputCommand(codes.begin);
            state.readyPulseTime = 0;
        }
    }
}

void CMainLoop::CheckOvens(CPowerModule* power) {
    // A nonzero CheckTemp result sends the panel to cooling. With a power module it also switches
    // the relay off and sends the module's data frame.
    if (p.chrom.CheckTemp(p.events) == 0) {
        return;
    }
    platform::Con().Print("main: CheckTemp mainPanel.GoToCooling()\n");
    p.panel.GoToCooling();
    if (power != nullptr) {
        power->RelayOff();
        power->SetRelayActive(0);
        power->SendDataFrame8();
    }
}

void CMainLoop::CheckFan(CPowerModule* power, bool allOff, bool allCooling) {
    // Cooling is ordered when the power module reports its back-panel fan as 0 while at least one
    // channel is not off and at least one is not cooling. This repeats every pass while the
    // condition holds.
    if (power == nullptr || allOff || allCooling || power->GetBackPanelFan() != 0) {
        return;
    }
    platform::Con().Printf("main: mainPanel.GoToCooling() %p %d %d %u \n", static_cast<void*>(power),
                           allOff ? 1 : 0, allCooling ? 1 : 0, static_cast<unsigned>(power->GetBackPanelFan()));
    p.panel.GoToCooling();
}

void CMainLoop::RelayOffAfterCooling(CPowerModule* power) {
    // Acts only once the panel asks for relay-off after cooling and the relay is not yet locked
    // off. LockRelayOff then keeps this from running again.
    if (p.panel.Status().IsCoolingRelayOff() == 0 || power == nullptr || power->IsRelayLockedOff() != 0) {
        return;
    }
    CSingleTherm* column = p.chrom.GetColumnSingleTherm();
    if (column == nullptr || column->GetThermostat() == nullptr ||
        !(column->GetThermostat()->GetTemperature() <= kRelayOffColumnTemp)) {
        return;
    }
    power->RelayOff();
    power->LockRelayOff();
}

void CMainLoop::CheckHydrogenLeaks() {
    const uint32_t now = p.clock.GetValueInSecondsOnly();
    for (uint16_t i = 0; i < p.chrom.GetInjectorsCount(); ++i) {
        CInjector* injector = p.chrom.GetInjector(i);
        if (injector == nullptr || injector->GetLeakAlarm() != 0 || injector->GetGasType() != kGasHydrogen) {
            continue;
        }
        // While there is no leak, or leak control is off, the check time follows the clock. It
        // therefore holds the last moment without a leak.
        if (injector->GetLeaklessControl() == 0 || !injector->IsLeakDetected()) {
            injector->SetLeakCheckTime(now);
        } else if (SecondsElapsed(injector->GetLeakCheckTime(), now) > kLeakHoldSeconds) {
            p.panel.EmergencyStop();
            p.hub.PostEvent(0, injector->GetUniqueNumber(), kHydrogenLeakage);
            injector->SetLeakAlarm(1);
        }
    }
}

void CMainLoop::ServeQueues() {
    MessageRecord record;
    // At most one record per queue per pass, the panel queue before the event queue. The rest wait
    // for later passes.
    if (GetMessageCount(p.panelQueue) != 0) {
        PopMessageRecord(p.panelQueue, record);
        p.keyboard.ShowPanelMessage(record.source, record.number, record.code);
        p.panel.NotifyChanged(record.source, record.number, record.code, 0, 0, 0);
    }
    for (uint16_t i = 0; i < p.chrom.GetDetectorsCount(); ++i) {
        CDetector* detector = p.chrom.GetDetector(i);
        if (detector != nullptr && detector->GetBurnError() == 1) {
            p.hub.PostEvent(0, detector->CElement::GetUniqueNumber(), kErrorDontBurn);
            detector->SetBurnError(2);
        }
    }
    if (GetMessageCount(p.events) != 0) {
        PopMessageRecord(p.events, record);
        p.keyboard.ShowEvent(record.source, record.number, record.code);
        p.panel.NotifyChanged(record.source, record.number, record.code, 0, 0, 0);
    }
    // A state file that could not be read, at the start or for a board that came late, is shown once.
    p.keyboard.ShowUnreadableFiles(p.panel.Status().TakeUnreadableFiles());
}

void CMainLoop::TickHeaters() {
    // Every power module's controller: the ramps of a second module would stand still otherwise.
    const uint32_t now = p.clock.GetSecondsOfMinute();
    // Seconds of the minute wrap at 60. For example, last tick 58 and now 2 give 2 − 58 + 60 = 4
    // ticks, and the same second gives 0.
    const uint32_t ticks = now >= lastTickTime ? now - lastTickTime : now - lastTickTime + 60;
    for (const auto& board : p.devices) {
        if (board->GetType() != kBoardPowerModule) {
            continue;
        }
        CTempControl& control = static_cast<CPowerModule&>(*board).GetTempControl();
        for (uint32_t k = 0; k < ticks; ++k) {
            control.Tick();
        }
    }
    lastTickTime = p.clock.GetSecondsOfMinute();
}

void CMainLoop::SweepRemoveList() {
    // removalCounter starts at 4001, above kRemovalPeriod, so the first pass sweeps at once. After
    // each sweep it counts from 0, and the next sweep comes on the 202nd pass.
    if (removalCounter <= kRemovalPeriod) {
        ++removalCounter;
        return;
    }
    platform::Con().Print("RUN: RemoveElements() ");
    RemoveElements(p.panel.GetRemoveList(), p.panel.GetGlobalTime());
    platform::Con().Printf("%2.2u:%2.2u:%2.2u pid = %d\n", p.clock.GetHours(), p.clock.GetMinutesOfHour(),
                           p.clock.GetSecondsOfMinute(), static_cast<int>(::getpid()));
    removalCounter = 0;
}
