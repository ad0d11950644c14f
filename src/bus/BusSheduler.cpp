// The bus thread's passes: the boards due in each cycle, amplifier poll slots, functional regulators, read
// errors and the removal of a board that stopped answering.
#include "bus/BusSheduler.h"

#include <unistd.h>

#include <exception>
#include <iterator>
#include <mutex>
#include <string>

#include "base/NumberConversion.h"
#include "bus/Adapter.h"
#include "bus/Addressing.h"
#include "bus/Amplifier.h"
#include "bus/BusAccess.h"
#include "bus/BusCadr.h"
#include "bus/CreateDevice.h"
#include "bus/FuncRegulator.h"
#include "bus/GasBoard.h"
#include "bus/PowerModule.h"
#include "bus/PowerModuleCycle.h"
#include "services/Log.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/Dtp.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "bus/ExtSignals.h"

namespace {

// Event posted through PostEvent when a detector's NoteSourceSwitch answers true after the source
// was switched.
constexpr uint32_t kEventCnt = 1429;
// Event posted on the rising edge of a bridge board's overheat bit, when the detector's
// NoteOverheat agrees.
constexpr uint32_t kEventErrorSpiralTemp = 1541;
// Event posted when the bridge balance field turns to 2 from any other value.
constexpr uint32_t kEventErrorDontBalance = 1542;

// Poll slots by frequency code: how many slots the code has (a board is polled when the cycle, taken modulo
// that count, is its slot; 0 polls every cycle) and where the numbering starts. Codes 7 and above are
// numbered as code 0 and never polled by slot.
struct AmpSlotRow {
    uint8_t slots;
    uint8_t first;
};
// clang-format off
constexpr AmpSlotRow kAmpSlots[] = {
    {10, 6},  // 0
    {5,  2},  // 1
    {3,  0},  // 2
    {2,  1},  // 3
    {0,  0},  // 4
    {0,  0},  // 5
    {10, 0},  // 6
};
// clang-format on
constexpr uint8_t kLastNumberedCode = 6;
// Keeps the table's row count in step with kLastNumberedCode, which also bounds the loops over
// pollSlots (7 entries).
static_assert(std::size(kAmpSlots) == kLastNumberedCode + 1);

// The cycles each gas-board number is served in; numbers from 3 up share the last row.
constexpr uint8_t kModuleCycles[][3] = {
    {0, 3, 6},
    {2, 5, 8},
    {1, 4, 7},
    {2, 5, 9},
};

// The DAC's test mode: volts in, an 18-bit code out.
constexpr float kDacSteps = 262143.0f;
// Divisor of the DAC test code: 1.0 V gives 262143 / 9.56166419, about 27416 before
// TruncToDacCode.
constexpr double kDacVolts = 9.56166419;

// Blank lines printed before and after the catch message so it stands out in the console stream.
constexpr int kCatchLinesBefore = 25;
constexpr int kCatchLinesAfter = 30;

}  // namespace

CBusSheduler::CBusSheduler(platform::BusDevice& busDevice, platform::Mutex& busLock, CAdapter& hub, CPanel& panelObject,
                           platform::Mutex& mainLock)
    : bus(busDevice), busMutex(busLock), adapter(hub), panel(panelObject), mainMutex(mainLock),
      powerModuleStep(PowerModuleCycle) {}

// A running thread is left alone, so a second Start never starts a second thread.
void CBusSheduler::Start() {
    if (thread_.Joinable()) {
        return;
    }
    // ThreadBody dereferences platformClock without a check, so no thread is started without the
    // clock and the thread factory.
    if (platformClock == nullptr || threads_ == nullptr) {
        platform::Con().Print("CBusSheduler: BusShedulerCycleProcThread not created(((\n");
        return;
    }
    // Both stop requests left by an earlier Stop are cleared first; otherwise the new thread would
    // see them and end at once.
    stop_.Reset();
    bus.ClearStop();
    if (!threads_->Start(thread_, "BusShedulerCycleProc", platform::Scheduling{kPriority}, [this] { ThreadBody(); })) {
        platform::Con().Print("CBusSheduler: BusShedulerCycleProcThread not created(((\n");
    }
}

void CBusSheduler::Stop() {
    // Without a clock or a running thread there is nothing to wake or join.
    if (platformClock != nullptr && thread_.Joinable()) {
        platformClock->RequestStop(stop_);
        // A pass may be inside a pause between two exchanges, holding both locks; it must end there too,
        // or on a clock that no longer moves the join never returns.
        bus.RequestStop();
        thread_.Join();
    }
}

uint32_t CBusSheduler::ClockHundredths() const {
    // Without a global clock both time readings are 0, so no pass is ever late and the counts
    // taken by the detector get 0 seconds.
    ClockThread* clock = adapter.GetGlobalTime();
    return clock != nullptr ? clock->GetTime() : 0;
}

uint32_t CBusSheduler::ClockSeconds() const {
    ClockThread* clock = adapter.GetGlobalTime();
    return clock != nullptr ? clock->GetValueInSecondsOnly() : 0;
}

void CBusSheduler::Prepare() {
    std::lock_guard<platform::Mutex> hold(mainMutex);
    if (DeviceList* list = adapter.GetDeviceList()) {
        for (const auto& device : *list) {
            // Each device readies itself under the model lock before the first pass.
            device->PrepareForPasses();
        }
    }
    platform::Con().Printf("Hello from BusShedulerCycleProc pid = %d\n", static_cast<int>(::getpid()));
    cycle = 0;
    AssignChannelNumbers();
    // Taken as the previous pass's time so the first pass is not judged late.
    previousTime = ClockHundredths();
}

void CBusSheduler::ThreadBody() {
    Prepare();
    while (!stop_.IsSet()) {
        uint64_t next = 0;
        try {
            // Pass sets deadline before it can throw, so the catch below still has the period of
            // the failed pass to wait for.
            next = Pass();
        } catch (const std::exception&) {
            // Both locks are released by now; the next pass keeps this cycle number but still waits its period.
            platform::Console& con = platform::Con();
            con.Print(std::string(kCatchLinesBefore, '\n'));
            con.Print("BusShedulerCycle catch");
            con.Print(std::string(kCatchLinesAfter, '\n'));
            next = deadline;
        }
        // A false answer means the stop was requested, which ends the thread.
        if (!platformClock->SleepUntil(next, stop_)) {
            return;
        }
    }
}

uint64_t CBusSheduler::Pass() {
    {
        std::lock_guard<platform::Mutex> hold(mainMutex);
        // The period runs from the moment the pass holds the model.
        const uint64_t start = platformClock != nullptr ? platformClock->Now() : 0;
        // The previous pass's deadline is this pass's plan; the first pass has none and is planned
        // at its own start.
        passPlanned = deadline != 0 ? deadline : start;
        // With no clock deadline stays 0, so SleepUntil is asked for time 0 each pass.
        deadline = platformClock != nullptr ? start + kPeriodMicros : 0;
        if (CLog* log = adapter.GetLog()) {
            log->SetThreadMark(kThreadMark);
        }
        const uint32_t now = ClockHundredths();
        // Hundredths against 30, about three periods of 90 ms; the subtraction is unsigned, so a
        // clock reading smaller than the last one also counts as late.
        const bool late = now - previousTime > kLateHundredths;
        previousTime = now;
        CChromatograph* chrom = adapter.GetChromatograph();
        // AmplifierStep, WriteDac and AmpProcessing dereference the chromatograph unchecked; they
        // are reached only through ServeBoards, which runs only here after this null check.
        if (chrom != nullptr && chrom->IsBusEnabled() != 0) {
            ServeBoards(late);
            // The hot-plug search runs once per super-cycle, at cycle 0, every 900 ms.
            if (cycle == 0) {
                SearchProc();
            }
        }
        if (platformClock != nullptr) {
            passStats.Record(passPlanned, start, platformClock->Now());
        }
    }
    // Advanced outside the model lock and only when Pass returns normally, so an exception repeats
    // the same cycle number.
    cycle = static_cast<uint8_t>((cycle + 1) % kCycles);
    return deadline;
}

void CBusSheduler::ServeBoards(bool late) {
    DeviceList* list = adapter.GetDeviceList();
    if (list == nullptr) {
        return;
    }
    // Kept in members because the boards' ServeCycle calls back into AmplifierStep and
    // FuncRegulatorsStep, which read them.
    passLate = late;
    // Set each pass so FuncRegulatorsStep lets only the first regulator board of the pass serve
    // all of them.
    funcRegulatorsPending = true;
    size_t i = 0;
    // An index, not an iterator: removals erase from this list while it is walked, and size() is
    // read again each turn.
    while (i < list->size()) {
        CDevice& board = *(*list)[i];
        BoardTurn turn = board.ServeCycle(*this, i);
        // A board whose turn asks for the check is removed after more than kMaxReadErrors
        // failures, that is from the 11th failure in a row on.
        if (turn == BoardTurn::CheckReadErrors && board.GetReadErrors() > kMaxReadErrors) {
            RemoveAfterReadErrors(board, i);
            turn = BoardTurn::Removed;
        }
        // A removed board's place holds the next one, which still has its turn in this pass.
        if (turn != BoardTurn::Removed) {
            ++i;
        }
    }
}

bool CBusSheduler::AmplifierStep(CAmplifier& board, size_t position) {
    CChromatograph* chrom = adapter.GetChromatograph();
    // chrom is not null here; see Pass.
    CDetector* detector = chrom->GetDetectorByBoardUniqueNumber(board.GetBoardUniqueNumber());
    if (detector == nullptr) {
        return false;
    }
    // A changed detector frequency reassigns every board's poll slot before this board takes the
    // new frequency.
    if (detector->GetFrequency() != board.GetFrequency()) {
        AssignChannelNumbers();
        board.SetFrequency(detector->GetFrequency());
    }
    // Example: code 1 (5 slots) with slot 2 is served in cycles 2 and 7; a late pass serves every
    // amplifier whatever its slot.
    if (IsAmpSlot(board.GetFrequency(), board.GetPollSlot(), cycle) || passLate) {
        AmpProcessing(board);
    }
    // The DAC is written only for a board that stays; the removal takes the board out of the list
    // and the caller must not advance its index.
    if (board.GetReadErrors() <= kMaxReadErrors) {
        WriteDac(board);
        return false;
    }
    RemoveAfterReadErrors(board, position);
    return true;
}

void CBusSheduler::PowerModuleStep(CPowerModule& board) {
    // Power modules run on odd cycles, every 180 ms, which is why powerStepStats expects twice the
    // period; a panel request runs the step at once and is then cleared.
    if (IsPowerModuleSlot(cycle) || panel.GetPowerCycleRequest() != 0) {
        const uint64_t stepStart = platformClock != nullptr ? platformClock->Now() : 0;
        powerModuleStep(board);
        if (platformClock != nullptr) {
            powerStepStats.Record(passPlanned, stepStart, platformClock->Now());
        }
        panel.ClearPowerCycleRequest();
    }
}

void CBusSheduler::FuncRegulatorsStep(const CFuncRegulator& first) {
    // Later regulator boards of the same pass find the flag cleared and do nothing.
    if (!funcRegulatorsPending) {
        return;
    }
    // The first regulator's board number picks its gas-board row; if that cycle is not in the row,
    // no regulator is served this pass.
    if (IsModuleSlot(first.GetBoardNumber(), cycle)) {
        FuncRegulatorsProcessing();
    }
    funcRegulatorsPending = false;
}

void CBusSheduler::WriteDac(CAmplifier& board) {
    CChromatograph* chrom = adapter.GetChromatograph();
    CExtSignals* signals = adapter.GetExtSignals();
    CDetector* detector = chrom->GetDetectorByBoardUniqueNumber(board.GetBoardUniqueNumber());
    if (signals == nullptr || detector == nullptr) {
        return;
    }
    // Outside the DAC test, only a detector set to use the DAC writes its own code; else the DAC
    // is left as it is.
    if (chrom->GetDACChecking() == 0) {
        if (detector->GetUseDAC() == 1) {
            signals->SetDacValue(detector->GetDACCode());
        }
        return;
    }
    // Test mode: the chromatograph's DAC value in volts is scaled by the 18-bit step count, then
    // divided in double by the volts constant.
    const float steps = chrom->GetDACValue() * kDacSteps;
    signals->SetDacValue(model::TruncToDacCode(static_cast<double>(steps) / kDacVolts));
}

bool CBusSheduler::IsAmpSlot(uint8_t frequencyCode, uint8_t slot, uint8_t c) {
    // Codes 7 and up have no row and are never polled by slot, only in late passes.
    if (frequencyCode > kLastNumberedCode) {
        return false;
    }
    const AmpSlotRow& row = kAmpSlots[frequencyCode];
    // A zero slot count (codes 4 and 5) means every cycle; e.g. code 2 with slot 0 serves cycles
    // 0, 3, 6 and 9, since 9 % 3 == 0.
    return row.slots == 0 || c % row.slots == slot;
}

bool CBusSheduler::IsModuleSlot(uint8_t gasBoardNumber, uint8_t c) {
    // Numbers 3 and up use the last row; e.g. number 1 is served in cycles 2, 5, 8 and number 7 in
    // 2, 5, 9.
    const uint8_t row = gasBoardNumber < std::size(kModuleCycles) ? gasBoardNumber : std::size(kModuleCycles) - 1;
    for (uint8_t served : kModuleCycles[row]) {
        if (served == c) {
            return true;
        }
    }
    return false;
}

// Odd cycles 1, 3, 5, 7, 9.
bool CBusSheduler::IsPowerModuleSlot(uint8_t c) { return c % 2 == 1; }

void CBusSheduler::AssignChannelNumbers() {
    DeviceList* list = adapter.GetDeviceList();
    CChromatograph* chrom = adapter.GetChromatograph();
    if (list == nullptr || chrom == nullptr) {
        return;
    }
    // Restarts each code's numbering at its first slot, so a full reassignment gives the same
    // slots in list order each time.
    for (uint8_t code = 0; code <= kLastNumberedCode; ++code) {
        pollSlots[code] = kAmpSlots[code].first;
    }
    for (const auto& device : *list) {
        // Each device asks for its own slot through NextPollSlot, in list order.
        device->TakePollSlot(*this);
    }
}

uint8_t CBusSheduler::NextPollSlot(uint8_t frequencyCode) {
    // Example: code 0 hands out 6, 7, 8, 9, 0, ... to successive boards; code 3 hands out 1, 0, 1,
    // ...; codes 4 and 5 always hand out 0.
    const uint8_t code = frequencyCode > kLastNumberedCode ? 0 : frequencyCode;
    const uint8_t slot = pollSlots[code];
    const uint8_t slots = kAmpSlots[code].slots;
    pollSlots[code] = slots == 0 ? 0 : static_cast<uint8_t>((slot + 1) % slots);
    return slot;
}

// One poll of an amplifier board under the bus lock: the source state and, on a bridge board, the spiral,
// status and bridge number follow the detector; the analysis flag; then the read of its count.
void CBusSheduler::AmpProcessing(CAmplifier& board) {
    CChromatograph* chrom = adapter.GetChromatograph();
    CDetector* detector = chrom->GetDetectorByBoardUniqueNumber(board.GetBoardUniqueNumber());
    if (detector == nullptr) {
        return;
    }
    const std::string name = board.GetLogName();
    adapter.LogText(name + "1");
    const uint32_t element = static_cast<CElement*>(detector)->GetUniqueNumber();
    // Read before the bus lock; only a change against the board's shadow flag sends the flag.
    const uint8_t analysing = chrom->GetElementStage(element) == STAGE_ANALYSIS ? 1 : 0;
    {
        std::lock_guard<platform::Mutex> hold(busMutex);
        adapter.LogText(name + "2");
        FollowSourceState(board, detector, element);
        if (board.IsTCDBoard()) {
            ServeBridgeBoard(board, detector, element);
        }
        if (analysing != board.GetAnalysisFlag()) {
            board.SendAnalysisFlag(analysing);
            board.SetAnalysisFlag(analysing);
        }
        ReadAmpCount(board, name);
    }
    adapter.LogText(name + "5");
}

// A changed source state goes to the board in the board's form; a photo-ionisation lamp counts its hours.
void CBusSheduler::FollowSourceState(CAmplifier& board, CDetector* detector, uint32_t element) {
    const uint16_t kind = board.GetType();
    const uint16_t subType = board.GetSubType();
    const uint32_t s = detector->GetSourceState();
    if (s != static_cast<uint32_t>(board.GetSourceState())) {
        // These amplifier subtypes take the detector's value as a 16-bit word.
        if (kind == kBoardAmplifier && (subType == 2 || subType == 4 || subType == 5 || subType == 8)) {
            board.SendSourceState(static_cast<uint16_t>(s));
        } else if (!board.IsTCDBoard()) {
            // Other non-bridge boards only get on or off; each switch is offered to the detector,
            // which decides whether the event is posted.
            board.SendSourceState(s != 0 ? 1 : 0);
            if (detector->NoteSourceSwitch(s != 0, ClockSeconds())) {
                adapter.PostEvent(0, element, kEventCnt);
            }
        } else {
            // Bridge boards take the full 24-bit form.
            board.SendSourceState24(s);
        }
        // The shadow is updated after any send, so a send is not repeated at the next poll.
        board.SetSourceState(static_cast<int32_t>(s));
    }
}

// A bridge board: a spiral state asked for again, the status read, and the detector's bridge number.
void CBusSheduler::ServeBridgeBoard(CAmplifier& board, CDetector* detector, uint32_t element) {
    // Either bridge kind may be asked to send its spiral state again.
    if (detector->TakeForcedSpiral()) {
        platform::Con().Print("AmpProcessing: IsForcedSpiral\n");
        board.SendSourceState24(detector->GetSourceState());
        board.SetSourceState(static_cast<int32_t>(detector->GetSourceState()));
    }
    uint8_t status[2] = {};
    if (!board.ReadStatus(status)) {
        platform::Con().Print("TCD: Error Reading Status\n");
    } else {
        // Only the second status byte is decoded.
        ReadBridgeStatus(board, detector, element, status[1]);
    }
    if (detector->GetDTPNumber() != board.GetDTPNumber()) {
        board.SendDTPNumber(detector->GetDTPNumber());
        board.SetDTPNumber(detector->GetDTPNumber());
    }
}

// The status byte: the supply, the balance (a lost balance is an event) and a spiral's overheat (an event
// and a count on a bridge detector; the supply reads off).
void CBusSheduler::ReadBridgeStatus(CAmplifier& board, CDetector* detector, uint32_t element, uint8_t b) {
    // Example: b = 0x25 gives supply 1, balance 2 and overheat 1; the overheat then sets the
    // supply back to 0.
    detector->SetStatusCS(b & 0x01);
    const uint8_t balance = (b >> 1) & 0x03;
    // The event fires on entering balance 2, not while it stays there.
    if (balance != detector->GetBalanceState() && balance == 2) {
        adapter.PostEvent(0, element, kEventErrorDontBalance);
    }
    detector->SetBalanceState(balance);
    const uint8_t overheat = (b >> 5) & 0x01;
    // Overheat events and the board's overheat shadow are kept only for these two detector
    // subtypes; the supply is cleared on overheat for every bridge board.
    if (detector->GetSubType() == DET_TCD || detector->GetSubType() == DET_CCD) {
        if (overheat == 1 && overheat != board.GetOverheat() && detector->NoteOverheat(ClockSeconds())) {
            adapter.PostEvent(0, element, kEventErrorSpiralTemp);
        }
        board.SetOverheat(overheat);
    }
    if (overheat == 1) {
        detector->SetStatusCS(0);
    }
}

// The read answers a count, or a word with bit 15 set when it failed.
void CBusSheduler::ReadAmpCount(CAmplifier& board, const std::string& name) {
    adapter.LogText(name + "3");
    const uint16_t result = board.AmpRead();
    adapter.LogText(name + "4 " + std::to_string(result));
    if ((result & 0x8000) != 0) {
        // A good read resets the counter, so only failures in a row reach the removal threshold.
        board.IncReadErrors();
    } else {
        board.ClearReadErrors();
    }
}

uint8_t CBusSheduler::GetFuncRegulatorsCount() const {
    DeviceList* list = adapter.GetDeviceList();
    uint8_t count = 0;
    if (list != nullptr) {
        for (const auto& device : *list) {
            if (device->GetType() == kBoardFuncRegulator) {
                ++count;
            }
        }
    }
    return count;
}

// Counts only regulator boards in list order, so n is an index among them; each lookup walks the
// list from the start.
CFuncRegulator* CBusSheduler::GetFuncRegulator(uint8_t n) {
    if (DeviceList* list = adapter.GetDeviceList()) {
        uint8_t seen = 0;
        for (const auto& device : *list) {
            if (device->GetType() != kBoardFuncRegulator) {
                continue;
            }
            if (seen == n) {
                return dynamic_cast<CFuncRegulator*>(device.get());
            }
            ++seen;
        }
    }
    platform::Con().Print("ERROR:CBusSheduler::GetFuncRegulator - Device not Exist\n");
    return nullptr;
}

void CBusSheduler::FuncRegulatorsProcessing() {
    const uint8_t count = GetFuncRegulatorsCount();
    for (uint8_t n = 0; n < count; ++n) {
        CFuncRegulator* board = GetFuncRegulator(n);
        if (board == nullptr) {
            continue;
        }
        const std::string name = board->GetName();
        adapter.LogText(name + "1");
        {
            // The bus lock is held for the whole service of one regulator: the acknowledge wait,
            // the data read, the regulation step and any sends.
            std::lock_guard<platform::Mutex> hold(busMutex);
            adapter.LogText(name + "2");
            adapter.LogText(name + "3");
            // The wait's result is not checked; the data read that follows decides the error
            // count.
            WaitAck(bus, board->GetAddress(), GasBoardLog(adapter));
            adapter.LogText(name + "4");
            if (board->ReadData(bus) < 0) {
                board->IncReadErrors();
            } else {
                board->ClearReadErrors();
            }
            adapter.LogText(name + "5");
            board->RegulationStep();
            adapter.LogText(name + "6");
            uint8_t gasType = 0;
            if (CChromatograph* chrom = adapter.GetChromatograph()) {
                // The gas type comes from the first gas channel of the model regulator whose
                // unique number matches the board's; without one it is 0.
                for (uint16_t i = 0; i < chrom->GetRegulatorsCount(); ++i) {
                    CRegulator* reg = chrom->GetRegulator(i);
                    if (reg->GetUniqueNumber() == board->GetBoardUniqueNumber()) {
                        gasType = reg->GetGasChannel(0).GetGasType();
                        break;
                    }
                }
            }
            // What the board did not take is sent again at the next service.
            if (gasType != board->GetSentGasType() && board->SendGasType(gasType)) {
                board->SetSentGasType(gasType);
            }
            if (board->GetPressureMode() != board->GetSentPressureMode() &&
                board->SendPressureMode(board->GetPressureMode())) {
                board->SetSentPressureMode(board->GetPressureMode());
            }
            const int16_t code = board->GetCalibrationCode();
            // Unlike the gas type and the pressure mode, the calibration code is marked sent
            // whatever the send did.
            if (code != board->GetSentCalibrationCode()) {
                board->SendCalibration(code);
                board->SetSentCalibrationCode(code);
            }
        }
        adapter.LogText(name + "7");
    }
}

void CBusSheduler::RemoveAfterReadErrors(CDevice& board, size_t position) {
    const NameDictionary& names = *panel.GetNameDictionary();
    // The lost entry and the name are built before RemoveDevice takes the board out of the list.
    const LostBoardEntry lost = board.GetLostEntry(adapter);
    const std::string name = GetDevTextName(names, lost.type, lost.subType);
    platform::Con().Printf("%s\n", lost.consoleLine);
    RemoveDevice(board, position);
    adapter.PostEvent(kLostSource, 0, kEventLost);
    panel.Records().AddLostElement(name, lost.number, 1);
    // Losing a board sends the panel into cooling.
    panel.GoToCooling();
}

void CBusSheduler::RemoveDevice(CDevice& board, size_t position) {
    board.RemoveElements(adapter);
    // Read before the board leaves the list.
    const bool showModel = board.ShowsModelAfterRemoval();
    DeviceList& list = *adapter.GetDeviceList();
    // Ownership goes to the adapter's removal list instead of being dropped here, since the caller
    // may still hold a reference to the board.
    std::unique_ptr<CDevice> owned = std::move(list[position]);
    // Every later board moves down one place, which is why ServeBoards does not advance its index
    // after a removal.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
    adapter.PushToRemoveList(std::move(owned));
    CChromatograph* chrom = adapter.GetChromatograph();
    if (showModel && chrom != nullptr) {
        chrom->PrintElements();
    }
}

void CBusSheduler::SearchProc() {
    DeviceList* list = adapter.GetDeviceList();
    if (list == nullptr) {
        return;
    }
    const uint8_t address = GetFreeAddress(*list);
    if (address == kBusWaitingAddress) {
        // 63 is only free when no board holds it; otherwise every address is taken.
        for (const auto& device : *list) {
            if (device->GetAddress() == kBusWaitingAddress) {
                return;
            }
        }
    }
    uint8_t found = 0;
    {
        std::lock_guard<platform::Mutex> hold(busMutex);
        // Boards still at the waiting address 63 are asked to take the free address; the bus lock
        // is released before identification, which is given the mutex to take itself.
        found = EnumerateBoards(bus, kBusWaitingAddress, address, true);
    }
    if (found == 0) {
        return;
    }
    CDevice identified;
    const bool programming = IdentifyBoard(busMutex, bus, address, HubLog(&adapter), identified);
    // A board that was listed before (unplugged and back) replaces its old object and elements.
    size_t i = 0;
    // Every earlier entry with the same unique number is removed; the index advances only when
    // nothing was erased.
    while (i < list->size()) {
        if ((*list)[i]->GetBoardUniqueNumber() == identified.GetBoardUniqueNumber()) {
            RemoveDevice(*(*list)[i], i);
        } else {
            ++i;
        }
    }
    CDevice* board = CreateDevice(busMutex, bus, adapter, identified, address, programming);
    // The new board starts only after any old copies are gone.
    board->Start();
    platform::Con().Print("SearchProc Finished\n");
}
