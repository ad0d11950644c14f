// The power module's control step: tap groups, cryo supply, taps, fan level and heaters, in order.
#include "bus/PowerModuleCycle.h"

#include <mutex>

#include "bus/Adapter.h"
#include "bus/HeaterControl.h"
#include "bus/PowerModule.h"
#include "bus/PowerSwitching.h"
#include "bus/ZoneControl.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Tap.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "bus/ExtSignals.h"

namespace {

// Physical number of the valve that ControlCryoSupply rotates while a cryo error lasts.
constexpr uint8_t kCryoSupplyValve = 3;

void SendTapGroups(CPowerModule& board, CChromatograph& chrom) {
    // k must match SetTapConfig's layout so g × k lands on field 0: group 3 is entry 24 when k is
    // 8 and entry 18 when k is 6.
    const uint8_t k = board.HasLongTapConfig() ? CPowerModule::kTapGroupFields : CPowerModule::kShortTapGroupFields;
    for (uint8_t g = 0; g < CPowerModule::kTapGroups; ++g) {
        // Field 0 of group g sits at entry g x k of the board's tap-group table.
        if (board.GetTapConfig(static_cast<uint8_t>(g * k)) == 0 || !IsTapGroupChanged(board, g)) {
            continue;
        }
        // Each group sent this way adds ConfigureTaps' 50 ms pause to the step, and the bus mutex
        // stays held throughout.
        board.ConfigureTaps(g);
        if (CTap* tap = chrom.GetTapByPhysNumber(g)) {
            tap->IncCounter();
        }
    }
}

// While any zone has a cryo error the supply stays on and valve 3 is worked to keep the coolant moving.
void ControlCryoSupply(CPowerModule& board, CChromatograph& chrom) {
    bool error = false;
    for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
        // Once one thermostat reports an error, the short-circuit skips asking the rest.
        error = error || chrom.GetThermostat(i)->GetCryoError() != 0;
    }
    if (error) {
        // Only the first valve with physical number 3 is rotated, once per step.
        for (uint16_t i = 0; i < chrom.GetClapansCount(); ++i) {
            CClapan* valve = chrom.GetClapan(i);
            if (valve->GetPhysicalNumber() == kCryoSupplyValve) {
                valve->Rotate();
                break;
            }
        }
    }
    // Calling every step costs no bus traffic while the state is unchanged, because SetCryoSupply
    // returns early on equal values.
    board.SetCryoSupply(error ? 1 : 0);
}

void SendTaps(CPowerModule& board, CChromatograph& chrom) {
    uint8_t positions = 0;
    uint8_t mask = 0;
    // Without a position change, no start time is set and no command is sent.
    if (!CollectTapPositions(board, chrom, positions, mask)) {
        return;
    }
    // A tap programme that switches at time 0 starts from the moment the taps are sent.
    CAdapter* hub = board.GetAdapter();
    CExtSignals* signals = hub != nullptr ? hub->GetExtSignals() : nullptr;
    for (uint16_t c = 0; c < chrom.GetChannelsCount(); ++c) {
        CChannel& channel = chrom.GetChannel(c);
        for (uint16_t n = 0; n < channel.GetTapsCount(); ++n) {
            CTap* tap = channel.GetTap(n);
            // Taps with no switching are skipped, so GetSwitching(0, 0) runs only when one exists.
            if (tap == nullptr || tap->GetSwitchingsCount(0) == 0) {
                continue;
            }
            const Switching& first = tap->GetSwitching(0, 0);
            if (first.IsEnabled() != 0 && first.GetTime().Get() == 0) {
                // Without a hub or its signals, the start time is 0. It is set before IOTaps, so
                // it is set whether or not the board then takes the taps.
                channel.SetTapStartTime(signals != nullptr ? signals->GetTapStartTime() : 0);
                channel.SetTapStartTimeFlag(1);
            }
        }
    }
    // Positions are stored as sent only when the board took the command; otherwise the same
    // differences are collected again on the next step.
    if (board.IOTaps(mask, positions)) {
        StoreTapPositions(board, chrom);
    }
}

void ControlFanLevel(CPowerModule& board, CChromatograph& chrom) {
    CSingleTherm* single = chrom.GetColumnSingleTherm();
    if (single == nullptr || single->GetThermostat() == nullptr) {
        return;
    }
    const uint8_t level = ColumnFanLevel(*single->GetThermostat(), board.GetFanLevel());
    // The command and the local level change only when ColumnFanLevel returns a level different
    // from the one held.
    if (level != board.GetFanLevel()) {
        board.SetFanLevel(level);
        board.SetFanLevelState(level);
    }
}

}  // namespace

void PowerModuleCycle(CPowerModule& board) {
    CChromatograph* chrom = board.Chrom();
    // Chrom is fetched before the lock. Model-dependent parts are skipped whenever it is null, as
    // with the Chrom shown in PowerModuleLinks.cpp.
    std::lock_guard<platform::Mutex> lock(board.BusMutex());
    if (chrom != nullptr) {
        SendTapGroups(board, *chrom);
        ControlCryoSupply(board, *chrom);
        SendValveChanges(board);
        SendTaps(board, *chrom);
    }
    uint8_t values = 0;
    uint8_t mask = 0;
    if (CollectFanOutputs(board, values, mask)) {
        board.SetFans(mask, values);
    }
    // Each step either increments or clears the board's read errors, depending on whether any of
    // ReadData's attempts succeeded.
    if (board.ReadData() < 0) {
        board.IncReadErrors();
    } else {
        board.ClearReadErrors();
    }
    // ControlHeaters runs after ReadData, so it works from what that read just parsed.
    ControlHeaters(board);
    CTempControl& control = board.GetTempControl();
    if (control.IsCoolingOutputChanged() != 0) {
        board.SetCoolingOutput(control.TakeCoolingOutput());
    }
    if (chrom != nullptr) {
        ControlFanLevel(board, *chrom);
        if (NeedRelayCommand(board, *chrom)) {
            // Only an IsRelayActive of exactly 1 sends the relay on; any other value sends it off.
            board.SetRelay(board.IsRelayActive() == 1 ? 1 : 0);
        }
    }
}
