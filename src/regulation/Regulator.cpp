// The regulator's three gas channels and the mode switches over all of them, and the regulator element.
#include "regulation/Regulator.h"

#include "platform/Console.h"

namespace {

// The one message serves both GetGasChannel overloads and ChannelForWrite.
void ReportBadIndex() { platform::Con().Print("ERROR: CBasePress::GetGasChannel\n"); }

}  // namespace

// ---- CBasePress ----

CGasChannel& CBasePress::GetGasChannel(uint8_t index) {
    // An out-of-range index is reported and then answered with channel 0, so the caller still gets
    // a reference, and any write through it lands on channel 0.
    if (index >= kGasChannelCount) {
        ReportBadIndex();
        return gasChannels[0];
    }
    return gasChannels[index];
}

const CGasChannel& CBasePress::GetGasChannel(uint8_t index) const {
    if (index >= kGasChannelCount) {
        ReportBadIndex();
        return gasChannels[0];
    }
    return gasChannels[index];
}

// Returns null after reporting when FindGasChannel finds no channel, so the caller must check the
// pointer before writing.
CGasChannel* CBasePress::ChannelForWrite(uint8_t c) {
    CGasChannel* channel = FindGasChannel(c);
    if (channel == nullptr) {
        ReportBadIndex();
    }
    return channel;
}

namespace {

// The flags every stage change ends: only the burning and off flags and the fixed mode outlive it.
void EndStageModes(CGasChannel& g) {
    g.SetProgramMode(0);
    g.SetCoolingMode(0);
    g.SetBlowingMode(0);
    g.SetSlowChangeMode(0);
    g.SetPulseMode(0);
    g.SetHoldEnd(0);
    g.SetBoostMode(0);
    g.SetTrackingMode(0);
}

}  // namespace

// The full reset: unlike the stage changes, it also clears the burning, off and fixed flags.
void CBasePress::ClearModes() {
    for (CGasChannel& g : gasChannels) {
        EndStageModes(g);
        g.SetBurningMode(0);
        g.SetOffMode(0);
        g.SetFixedMode(0);
    }
}

// Burning and off are cleared here as well, but the fixed mode stays; program mode is set after
// EndStageModes has cleared it.
void CBasePress::SetAnalysisMode() {
    for (CGasChannel& g : gasChannels) {
        EndStageModes(g);
        g.SetBurningMode(0);
        g.SetOffMode(0);
        g.SetProgramMode(1);
    }
}

void CBasePress::SetCoolingMode() {
    // The burning and off flags stay: a flame or a switched-off line outlives the change of stage.
    for (CGasChannel& g : gasChannels) {
        EndStageModes(g);
        g.SetCoolingMode(1);
    }
}

void CBasePress::SetBlowingMode() {
    for (CGasChannel& g : gasChannels) {
        EndStageModes(g);
        g.SetBlowingMode(1);
    }
}

// With keep at zero, each channel's burning value in force goes back to its base before the flag
// is set; a nonzero keep leaves any raised value in place.
void CBasePress::StartBurningMode(uint8_t keep) {
    for (CGasChannel& g : gasChannels) {
        if (keep == 0) {
            g.ResetCurrBurningGas();
        }
        g.SetBurningMode(1);
    }
}

void CBasePress::StopBurningMode() {
    for (CGasChannel& g : gasChannels) {
        g.SetBurningMode(0);
    }
}

void CBasePress::ResetCurrBurningGas() {
    for (CGasChannel& g : gasChannels) {
        g.ResetCurrBurningGas();
    }
}

void CBasePress::StartSlowChange() {
    for (CGasChannel& g : gasChannels) {
        // The slow change starts from each channel's current burning value, taken before the flag
        // is raised.
        g.TakeSlowChangeFromBurning();
        g.SetSlowChangeMode(1);
    }
}

void CBasePress::StopSlowChange() {
    for (CGasChannel& g : gasChannels) {
        g.SetSlowChangeMode(0);
    }
}

void CBasePress::StartPulse() {
    for (CGasChannel& g : gasChannels) {
        // The pulse value starts at zero on every channel before pulse mode is set.
        g.SetPulseGas(0.0f);
        g.SetPulseMode(1);
    }
}

void CBasePress::StopPulse() {
    for (CGasChannel& g : gasChannels) {
        g.SetPulseMode(0);
    }
}

void CBasePress::SetOffMode() {
    for (CGasChannel& g : gasChannels) {
        g.SetOffMode(1);
    }
}

void CBasePress::ClearOffMode() {
    for (CGasChannel& g : gasChannels) {
        g.SetOffMode(0);
    }
}

// ---- CRegulator ----

CRegulator::CRegulator() {
    for (CGasChannel& g : gasChannels) {
        g.SetType(TYPE_GC);
    }
}

// Six numbers per board, counted from 1: board 1 with number 2 on the board gives 1 * 6 + 2 + 1 =
// 9.
uint16_t CRegulator::GetCompNumber() { return static_cast<uint16_t>(BoardNumber * 6 + NumberOnBoard + 1); }

void CRegulator::CopyMethod(uint8_t destination, uint8_t source) {
    // Loops over ChannelCount, not kGasChannelCount, so only that many channels copy; the same
    // holds for the loops below.
    for (uint8_t c = 0; c < ChannelCount; ++c) {
        gasChannels[c].CopyMethod(destination, source);
    }
}

void CRegulator::AssignUniqueNumber(uint32_t n) {
    // The element's own number and each channel's RegulatorNumber are kept equal.
    CElement::SetUniqueNumber(n);
    for (uint8_t c = 0; c < ChannelCount; ++c) {
        gasChannels[c].SetRegulatorNumber(n);
    }
}

void CRegulator::SetFirstReadingCode(uint8_t c, uint32_t code, uint8_t gasType, float elementFactor, uint8_t wide) {
    // A channel that is not found is skipped silently here, unlike ChannelForWrite, which reports
    // it.
    if (CGasChannel* g = FindGasChannel(c)) {
        g->SetFirstReadingCode(code, gasType, elementFactor, wide);
    }
}

void CRegulator::SetSecondReadingCode(uint8_t c, uint32_t code, uint8_t gasType, float elementFactor, uint8_t wide) {
    if (CGasChannel* g = FindGasChannel(c)) {
        g->SetSecondReadingCode(code, gasType, elementFactor, wide);
    }
}

void CRegulator::ClearConnectionData(uint8_t connection) {
    for (uint8_t c = 0; c < ChannelCount; ++c) {
        gasChannels[c].ClearConnectionData(connection);
    }
}

void CRegulator::ResetProgram(uint8_t s) {
    for (uint8_t c = 0; c < ChannelCount; ++c) {
        gasChannels[c].ResetProgram(s);
    }
}
