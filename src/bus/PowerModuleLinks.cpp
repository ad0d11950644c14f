// Interim: the hub is not wired yet, so the board posts nothing and finds no model.
#include "bus/PowerModule.h"
#include "control/Log.h"

// The posting bodies are empty, so board, element and hub events vanish.
void CPowerModule::PostEvent(uint32_t, uint32_t, uint32_t) {}
void CPowerModule::PostBoardEvent(uint32_t) {}
void CPowerModule::PostElementEvent(uint32_t, uint32_t) {}
// Returning null makes PowerModuleCycle and the POWER CONFIG case skip all model work.
CChromatograph* CPowerModule::Chrom() const { return nullptr; }
// One function-local static CLog, shared by every board and created on first use.
CLog& CPowerModule::Log() const {
    static CLog log;
    return log;
}
// Both clocks read 0, so every frame log record carries time 0.
uint32_t CPowerModule::ClockTime() const { return 0; }
uint32_t CPowerModule::ClockSeconds() const { return 0; }
void CPowerModule::StopElementAnalysis(CElement*) {}
void CPowerModule::ResetChannelStages() {}
void CPowerModule::ApplyHeaterReading(uint8_t, uint32_t, uint32_t) {}
void CPowerModule::StoreAmbientTemperature(float) {}
void CPowerModule::SetColumnPowerFlag(bool) {}
void CPowerModule::HandleHeaterName(const IntDataCadr&) {}
void CPowerModule::HandleTapStates(const IntDataCadr&) {}
void CPowerModule::HandleValveStates(const IntDataCadr&) {}
void CPowerModule::HandlePowerError(const IntDataCadr&) {}
void CPowerModule::ConfigurePowerElements(CChromatograph&, const IntDataCadr&) {}
// Reporting no differences means no valve change is ever collected here.
bool CPowerModule::CollectValvePositions(uint8_t&, uint8_t&) { return false; }
void CPowerModule::StoreValvePositions() {}
void CPowerModule::CloseAllValves() {}
