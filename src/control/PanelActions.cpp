// Instrument-wide actions of the panel: the method files, apply the current method, go to cooling, emergency stop.
#include "control/Panel.h"
#include "files/MethodFiles.h"
#include "files/MethodParams.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"

void CPanel::CleanCurrMethodFile() {
    if (fileSystem != nullptr) {
        CleanMethodFile(*fileSystem, currMethodName);
    }
}

uint8_t CPanel::SaveCurrMethod() {
    if (fileSystem == nullptr) {
        return 0;
    }
    PanelMethodParams params(*this);
    std::string fileName;
    return SaveMethod(*fileSystem, currMethodName, METHOD_SLOT_CURR, *this, params, fileName) ? 1 : 0;
}

uint8_t CPanel::SaveNewMethod() {
    if (fileSystem == nullptr) {
        return 0;
    }
    PanelMethodParams params(*this);
    return SaveMethod(*fileSystem, newMethodName, METHOD_SLOT_NEW, *this, params, newMethodFile) ? 1 : 0;
}

void CPanel::LoadNewMethod() {
    if (fileSystem != nullptr) {
        PanelMethodParams params(*this);
        ReadMethod(*fileSystem, newMethodFile, *chrom, *this, params);
    }
    commandResult = 1;
    chrom->RunMethod(globalTime->GetValueInSecondsOnly(), 0);
    currMethodName = newMethodName;
}

// The prelaunch rules of the channel's elements are not there yet.
void CPanel::SyncChannelPrelaunch(CChannel&) {}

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
    if (deviceList == nullptr) {
        return;
    }
    for (const auto& device : *deviceList) {
        if (device->GetType() == kBoardPowerModule) {
            SwitchPowerModuleOff(*device);
            return;
        }
    }
}

// The power module's relays off, its relay-active byte 0 and its data frame 0x80 | address, 4, 3, 8, 5, 20 come
// with the power module's board protocol; until then the heaters stay with the channels switched off.
void CPanel::SwitchPowerModuleOff(CDevice&) {}
