// The power button and the power-off: never during an analysis, after cooling when hot, at once when cool
// or when the operator presses again while the unit cools.
#include "bus/Device.h"
#include "control/PowerOffChecks.h"
#include "services/FileWriter.h"
#include "services/Log.h"
#include "files/UnitSaves.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "platform/Console.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "bus/ExtSignals.h"
#include "ui/MenuScreens.h"

namespace {

constexpr float kColumnCoolLimit = 40.5f;
constexpr float kHotZoneCoolLimit = 41.0f;
constexpr uint16_t kHotZoneSubType = 6;

constexpr uint8_t kStateMaySwitchOff = 0;
constexpr uint8_t kStateBusy = 1;
constexpr uint8_t kStateHot = 2;

// Wake-up mode 1: the unit stays off until the operator switches it on; mode 2 wakes it by the alarm.
constexpr uint8_t kWakeUpIgnoreButton = 1;
constexpr uint8_t kWakeUpByAlarm = 2;

constexpr uint32_t kMsgSource = TYPE_NULL;
constexpr uint32_t kScreenPowerOff = 13;
constexpr uint32_t kScreenBusy = 14;
constexpr uint32_t kCmdGoToCooling = 9;
constexpr uint32_t kNoticePowerOff = 1426;

}  // namespace

void PowerOff(MenuTree& tree, CPanel& panel) {
    // The PCs' notice first: once the power-off is sent, the unit may end at any moment.
    panel.NotifyChanged(TYPE_NULL, 0, kNoticePowerOff, 1, 0, 0);
    platform::Con().Print("PowerOff: SendPowerOff\n");
    SendPowerOffAfterSaves(panel);
    platform::Con().Print("PowerOff: ShowMessage: RUN\n");
    ShowMessage(tree, panel, kMsgSource, 0, kScreenPowerOff);
    platform::Con().Print("PowerOff: ShowMessage: FINISHED\n");
}

uint8_t CPanel::PowerButtonProcessing(MenuTree& tree) {
    uint8_t result = 1;
    if (!extSignals->IsPowerButtonPressed()) {
        powerOff.ButtonUp();
    } else {
        if (extSignals->GetWakeUpMode() == kWakeUpIgnoreButton) {
            return 0;
        }
        platform::Con().Print("PowerButtonProcessing: Power Button Pressed\n");
        // The alarm must not switch the unit on again after the operator switched it off.
        const auto stopWakeUp = [this] {
            if (extSignals->GetWakeUpMode() == kWakeUpByAlarm) {
                extSignals->SetWakeUpFlags(0);
                extSignals->DisableAlarmInterrupt();
            }
        };
        result = GetPowerOffState();
        switch (result) {
            case kStateMaySwitchOff:
                // The saves are queued first: the power-off waits for them.
                if (powerOff.Start()) {
                    stopWakeUp();
                    StopAndSaveForPowerOff();
                } else {
                    platform::Con().Print("PowerOff cancelled\n");
                }
                PowerOff(tree, *this);
                break;
            case kStateHot:
                if (powerOff.Start()) {
                    stopWakeUp();
                    GoToCooling();
                    PowerOffStatus().SetWhenCool();
                    platform::Con().Print("PowerButtonProcessing: ShowMessage: RUN\n");
                    status.SetCommandResult(1);
                    MenuCommandResult(tree, chrom, TYPE_NULL, 0, kCmdGoToCooling, 1, *this);
                    NotifyChanged(TYPE_NULL, 0, kCmdGoToCooling, 0, 0, 0);
                } else if (powerOff.IsNewPress()) {
                    // A new press while the unit cools: the operator will not wait.
                    SaveForPowerOff();
                    PowerOff(tree, *this);
                }
                break;
            case kStateBusy:
            default:
                platform::Con().Print("PowerButtonProcessing: ShowMessage: RUN\n");
                ShowMessage(tree, *this, kMsgSource, 0, kScreenBusy);
                platform::Con().Print("PowerButtonProcessing: ShowMessage: FINISHED\n");
                NotifyChanged(TYPE_NULL, 0, kNoticePowerOff, 0, 0, 0);
                break;
        }
        platform::Con().Print("PowerButtonProcessing: FINISHED\n");
        powerOff.ButtonDown();
    }
    if (powerOff.IsWhenCool() != 0) {
        // A channel taken out of cooling meanwhile (a method run) is sent back.
        for (uint16_t i = 0; i < chrom->GetChannelsCount(); ++i) {
            if (chrom->GetChannel(i).GetStage() != STAGE_COOLING) {
                GoToCooling();
                break;
            }
        }
        if (IsCool(*chrom)) {
            SaveForPowerOff();
            PowerOff(tree, *this);
        }
    }
    return result;
}

void SendPowerOffAfterSaves(CPanel& panel) {
    // Behind every save queued so far; before the worker runs (or after it), at once.
    panel.GetFileWriter().Run(nullptr, [&panel] { panel.GetExtSignals()->SendPowerOff(); });
}

uint8_t CPanel::GetPowerOffState() const {
    for (uint16_t i = 0; i < chrom->GetChannelsCount(); ++i) {
        if (chrom->GetChannel(i).GetStage() == STAGE_ANALYSIS) {
            return kStateBusy;
        }
    }
    return IsCool(*chrom) ? kStateMaySwitchOff : kStateHot;
}

bool IsCool(CChromatograph& chromatograph) {
    const CSingleTherm* column = chromatograph.GetColumnSingleTherm();
    if (column != nullptr && column->GetThermostat() != nullptr &&
        column->GetThermostat()->GetTemperature() > kColumnCoolLimit) {
        return false;
    }
    for (uint16_t i = 0; i < chromatograph.GetThermostatsCount(); ++i) {
        const CThermostat* thermostat = chromatograph.GetThermostat(i);
        if (thermostat->GetSubType() == kHotZoneSubType && thermostat->GetTemperature() > kHotZoneCoolLimit) {
            return false;
        }
    }
    return true;
}

void CPanel::RequestShutdown() {
    switch (GetPowerOffState()) {
        case kStateMaySwitchOff:
            NotifyChanged(TYPE_NULL, 0, kNoticePowerOff, 1, 0, 0);
            // What the button's road keeps is kept here too: the counters since the last save survive, and
            // the power-off waits for them.
            if (powerOff.Start()) {
                StopAndSaveForPowerOff();
            }
            SendPowerOffAfterSaves(*this);
            break;
        case kStateHot:
            if (powerOff.Start()) {
                GoToCooling();
                PowerOffStatus().SetWhenCool();
            }
            break;
        default:
            break;
    }
}

void CPanel::StopAndSaveForPowerOff() {
    platform::Con().Print("PowerOff start\n");
    if (deviceList != nullptr) {
        StopAllDevices(*deviceList);
    }
    platform::Con().Print("PowerOff middle 1\n");
    platform::Con().Print("PowerOff middle 2\n");
    if (logLink != nullptr) {
        logLink->CloseEventsLogFile();
    }
    platform::Con().Print("PowerOff end\n");
    SaveCounters(*this);
    platform::Con().Print("PowerOff happy end\n");
    if (records.IsSaveExistOnPowerOff() != 0) {
        SaveExistElements();
    }
}

void CPanel::SaveForPowerOff() {
    SaveCounters(*this);
    // Elements found missing stay in the file until a PC has confirmed the configuration.
    if (records.IsSaveExistOnPowerOff() != 0) {
        SaveExistElements();
    }
}
