// Instrument-wide actions of the panel: the method files, apply the current method, go to cooling, emergency stop.
#include <utility>

#include "bus/PowerModule.h"
#include "instrument/Panel.h"
#include "files/MethodFiles.h"
#include "services/MethodIndex.h"
#include "files/MethodParams.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"

void CPanel::MethodFileLanded(const std::string& file, const std::string& name, std::string text) const {
    methodIndex->Changed(file, name, std::move(text));
    if (methodFileChanged) {
        methodFileChanged(file, name);
    }
}

void CPanel::MethodFileRemovedLanded(const std::string& file) const {
    methodIndex->Removed(file);
    if (methodFileRemoved) {
        methodFileRemoved(file);
    }
}

void CPanel::CleanCurrMethodFile() {
    if (fileSystem != nullptr) {
        CleanMethodFile(*fileSystem, *this, methods.GetCurrMethodName());
    }
}

uint8_t CPanel::SaveCurrMethod(std::function<void(bool)> done) {
    if (fileSystem == nullptr) {
        if (done) {
            done(false);
        }
        return 0;
    }
    PanelMethodParams params(*this);
    std::string fileName;
    const bool saved = SaveMethod(*fileSystem, methods.GetCurrMethodName(), METHOD_SLOT_CURR, *this, params, fileName,
                                  std::move(done));
    return saved ? 1 : 0;
}

uint8_t CPanel::SaveNewMethod(std::function<void(bool)> done) {
    if (fileSystem == nullptr) {
        if (done) {
            done(false);
        }
        return 0;
    }
    PanelMethodParams params(*this);
    const bool saved = SaveMethod(*fileSystem, methods.GetNewMethodName(), METHOD_SLOT_NEW, *this, params,
                                  methods.NewMethodFile(), std::move(done));
    return saved ? 1 : 0;
}

void CPanel::LoadNewMethod() {
    if (fileSystem != nullptr) {
        PanelMethodParams params(*this);
        ReadMethod(*fileSystem, methods.GetNewMethodFile(), *chrom, *this, params);
    }
    commandResult = 1;
    chrom->RunMethod(globalTime->GetValueInSecondsOnly(), 0);
    methods.SetCurrMethodName(methods.GetNewMethodName());
}

void CPanel::ApplyCurrMethod() {
    for (uint16_t i = 0; i < chrom->GetChannelsCount(); ++i) {
        chrom->GetChannel(i).CopyMethod(METHOD_SLOT_WORK, METHOD_SLOT_CURR);
    }
    commandResult = 1;
    chrom->RunMethod(globalTime->GetValueInSecondsOnly(), 0);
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

CPowerModule* CPanel::GetPowerModule() const { return FindPowerModule(deviceList); }

bool CPanel::LockBusForCommand(std::unique_lock<platform::Mutex>& lock) {
    if (chrom != nullptr && chrom->IsBusEnabled() == 0) {
        return false;
    }
    if (busMutex != nullptr) {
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
    const bool bus = LockBusForCommand(lock);
    if (bus) {
        power.RelayOff();
    }
    power.SetRelayActive(0);
    if (bus) {
        power.SendDataFrame8();
    }
}
