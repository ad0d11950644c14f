// Instrument-wide actions of the panel: the method files, apply the current method, go to cooling, emergency stop.
#include <utility>

#include "bus/PowerModule.h"
#include "control/InstrumentActions.h"
#include "instrument/Panel.h"
#include "files/MethodFiles.h"
#include "services/MethodIndex.h"
#include "files/MethodParams.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"

void CleanCurrMethodFile(CPanel& panel) {
    if (const platform::FileSystem* files = panel.GetFileSystem()) {
        CleanMethodFile(*files, panel, panel.Methods().GetCurrMethodName());
    }
}

uint8_t SaveCurrMethod(CPanel& panel, std::function<void(bool)> done) {
    const platform::FileSystem* files = panel.GetFileSystem();
    if (files == nullptr) {
        if (done) {
            done(false);
        }
        return 0;
    }
    PanelMethodParams params(panel);
    std::string fileName;
    const bool saved = SaveMethod(*files, panel.Methods().GetCurrMethodName(), METHOD_SLOT_CURR, panel, params,
                                  fileName, std::move(done));
    return saved ? 1 : 0;
}

uint8_t SaveNewMethod(CPanel& panel, std::function<void(bool)> done) {
    const platform::FileSystem* files = panel.GetFileSystem();
    if (files == nullptr) {
        if (done) {
            done(false);
        }
        return 0;
    }
    PanelMethodParams params(panel);
    MethodNames& methods = panel.Methods();
    const bool saved = SaveMethod(*files, methods.GetNewMethodName(), METHOD_SLOT_NEW, panel, params,
                                  methods.NewMethodFile(), std::move(done));
    return saved ? 1 : 0;
}

void LoadNewMethod(CPanel& panel) {
    CChromatograph& chrom = *panel.GetChrom();
    MethodNames& methods = panel.Methods();
    if (panel.GetFileSystem() != nullptr) {
        // Under mainMutex: the text the method index keeps (or a save still queued), not the card.
        PanelMethodParams params(panel);
        ReadKeptMethod(methods.GetNewMethodFile(), chrom, panel, params);
    }
    panel.Status().SetCommandResult(1);
    chrom.RunMethod(panel.GetGlobalTime()->GetValueInSecondsOnly(), 0);
    methods.SetCurrMethodName(methods.GetNewMethodName());
}

void ApplyCurrMethod(CPanel& panel) {
    CChromatograph& chrom = *panel.GetChrom();
    for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
        chrom.GetChannel(i).CopyMethod(METHOD_SLOT_WORK, METHOD_SLOT_CURR);
    }
    panel.Status().SetCommandResult(1);
    chrom.RunMethod(panel.GetGlobalTime()->GetValueInSecondsOnly(), 0);
}

uint8_t CPanel::GoToCooling() { return chrom->RunCooling(globalTime->GetValueInSecondsOnly()); }

void CPanel::EmergencyStop() {
    for (uint16_t i = 0; i < chrom->GetChannelsCount(); ++i) {
        chrom->GetChannel(i).SwitchOff();
    }
    if (CPowerModule* power = GetPowerModule()) {
        SwitchPowerModuleOff(*power);
    }
}

bool LockBusForCommand(const CPanel& panel, std::unique_lock<platform::Mutex>& lock) {
    const CChromatograph* chrom = panel.GetChrom();
    if (chrom != nullptr && chrom->IsBusEnabled() == 0) {
        return false;
    }
    if (platform::Mutex* busMutex = panel.GetBusMutex()) {
        lock = std::unique_lock<platform::Mutex>(*busMutex);
    }
    return true;
}

// The heaters' relay off and the oven flap fully open. The relay state is cleared even when the bus is away
// for a firmware transfer: with the relay feedback still on, the control step then sends the relay off itself
// as soon as the bus is back.
void CPanel::SwitchPowerModuleOff(CDevice& board) {
    auto& power = static_cast<CPowerModule&>(board);
    std::unique_lock<platform::Mutex> lock;
    const bool bus = LockBusForCommand(*this, lock);
    if (bus) {
        power.RelayOff();
    }
    power.SetRelayActive(0);
    if (bus) {
        power.SendDataFrame8();
    }
}
