// The analysis channel's own bookkeeping: its method copies, the elements it runs and their lookups by kind,
// its stage times and the detector data waiting for its file.
#include "model/Channel.h"

#include <mutex>
#include <unistd.h>

#include "accessories/ExtDev.h"
#include "model/Clapan.h"
#include "model/ClockThread.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/GasChannel.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

// A failed lookup says so on the console and throws its text; the thread loops catch it.
[[noreturn]] void Fail(const char* line, const char* thrown) {
    // The console line goes out before the throw, so it is printed even when a caller catches the
    // exception. The thrown value is a plain const char*, so a handler must catch that type.
    platform::Con().Printf("%s\n", line);
    throw thrown;
}

// Elements without a thermostat are skipped, so the caller need not check.
void ResetThermostat(const CThermOwner& owner, uint8_t slot) {
    if (owner.HasThermostat()) {
        owner.GetThermostat()->ResetProgram(slot);
    }
}

// Resets the programmes of gas indices 0 .. count-1 that the element reaches.
void ResetGasChannels(const CRegulatorOwner& owner, uint8_t slot, uint8_t count) {
    for (uint8_t gasIndex = 0; gasIndex < count; ++gasIndex) {
        if (owner.HasGasChannel(gasIndex)) {
            owner.GetGasChannel(gasIndex)->ResetProgram(slot);
        }
    }
}

}  // namespace

// Both marks take one clock reading, so stage time and analysis time start at zero together.
CChannel::CChannel(ClockThread* clock) : Clock(clock) {
    StageStart = Now();
    AnalysisStart = StageStart;
}

// Without a clock every reading is 0, so all stage times stay 0.
uint32_t CChannel::Now() const { return Clock != nullptr ? Clock->GetTime() : 0; }

uint16_t CChannel::GetCompNumber() { return static_cast<uint16_t>(GetEqualNumber() + 1); }

void CChannel::SetMethod(uint8_t slot, const ChannelMethod& method) { WriteAt(Methods, slot, method); }

// An out-of-range slot returns a reference to slot 0 itself, not to a copy.
ChannelMethod& CChannel::GetMethod(uint8_t slot) { return slot < kMethodSlotCount ? Methods[slot] : Methods[0]; }

// The source is copied to a local before the write, so the copy stays correct when destination
// equals source. The channel's slot is copied first, then each element copies its own slot the
// same way.
void CChannel::CopyMethod(uint8_t destination, uint8_t source) {
    const ChannelMethod copy = GetMethod(source);
    SetMethod(destination, copy);
    for (CElement* element : elements) {
        element->CopyMethod(destination, source);
    }
}

void CChannel::ResetMethod(uint8_t slot) {
    // An out-of-range slot returns before anything changes, so no element is reset either.
    if (slot >= kMethodSlotCount) {
        return;
    }
    ChannelMethod& method = Methods[slot];
    // Zeroing replaces the analysis time outright. A reset slot reads 0, not the 360000 a new
    // ChannelMethod starts with.
    method.GetAnalysisTime().Set(0);
    method.GetWaitingTime().Set(0);
    method.GetEquilibrTime().Set(0);
    method.GetBlowingTime().Set(0);
    method.SetPrelaunch(0);
    method.SetBlowing(0);

    // Each index is below the count of that type, so GetTap only throws when a listed tap's class
    // does not match its type.
    for (uint8_t i = 0; i < GetTapsCount(); ++i) {
        CTap* tap = GetTap(i);
        tap->ResetMethod(slot);
        ResetThermostat(*tap, slot);
        // Taps reach gas indices 0 and 1, detectors 0 to 2, and the other kinds only index 0.
        ResetGasChannels(*tap, slot, 2);
    }
    for (uint8_t i = 0; i < GetClapansCount(); ++i) {
        CClapan* clapan = GetClapan(i);
        clapan->ResetMethod(slot, 0);
        ResetGasChannels(*clapan, slot, 1);
    }
    for (uint8_t i = 0; i < GetVaporizersCount(); ++i) {
        ResetThermostat(*GetVaporizer(i), slot);
    }
    for (uint8_t i = 0; i < GetDetectorsCount(); ++i) {
        CDetector* detector = GetDetector(i);
        ResetThermostat(*detector, slot);
        ResetGasChannels(*detector, slot, 3);
    }
    for (uint8_t i = 0; i < GetSingleThermsCount(); ++i) {
        CSingleTherm* single = GetSingleTherm(i);
        ResetThermostat(*single, slot);
        ResetGasChannels(*single, slot, 1);
    }
    for (uint8_t i = 0; i < GetExtDevsCount(); ++i) {
        CExtDev* device = GetExtDev(i);
        device->ResetMethod(slot);
        ResetGasChannels(*device, slot, 1);
    }
    for (uint8_t i = 0; i < GetGasIndicatorsCount(); ++i) {
        CGasIndicator* indicator = GetGasIndicator(i);
        // Only gas indicators of the pressure-regulator subtype have their programme reset; other
        // subtypes are left as they are.
        if (indicator->GetSubType() == CGasIndicator::kSubTypePressureRegulator) {
            ResetGasChannels(*indicator, slot, 1);
        }
    }
    for (uint8_t i = 0; i < GetInjectorsCount(); ++i) {
        CInjector* injector = GetInjector(i);
        // Injectors are checked directly for gas kinds 0 to 3, and each kind is reset only where
        // it exists.
        for (uint8_t kind = 0; kind < 4; ++kind) {
            if (injector->HasGasChannel(kind)) {
                injector->GetGasChannel(kind)->ResetProgram(slot);
            }
        }
        // An injector may have no inlet port; a null port is skipped.
        if (CInPort* inPort = injector->GetInPort()) {
            inPort->ResetMethod(slot);
        }
    }
}

bool CChannel::AddElement(CElement* element) {
    // With kMaxElements at 255, positions run 0 to 254 and fit the byte that RemoveElement keeps.
    // The 256th add is refused. The refusal message reads the element's unique number, so the
    // element must not be null.
    if (elements.size() >= kMaxElements) {
        platform::Con().Printf("CChannel::AddElement: list full, element %u refused\n",
                               static_cast<unsigned>(element->GetUniqueNumber()));
        return false;
    }
    elements.push_back(element);
    return true;
}

void CChannel::RemoveElement(CElement* element) {
    // Matching is by unique number, not by pointer. A different object with the same number
    // removes the listed one.
    const uint32_t uniqueNumber = element->GetUniqueNumber();
    bool found = false;
    uint8_t position = 0;
    // The scan does not stop at a match, so when numbers repeat, the last match is the one
    // removed. Only one entry leaves per call.
    for (size_t i = 0; i < elements.size(); ++i) {
        if (elements[i]->GetUniqueNumber() == uniqueNumber) {
            position = static_cast<uint8_t>(i);
            found = true;
        }
    }
    if (found) {
        RemoveElementAt(position);
    }
}

void CChannel::RemoveElementAt(uint16_t position) {
    // A position past the end is ignored silently.
    if (position < elements.size()) {
        elements.erase(elements.begin() + position);
    }
}

bool CChannel::HasElement(const CElement* element) const { return HasElement(element->GetUniqueNumber()); }

bool CChannel::HasElement(uint32_t uniqueNumber) const {
    for (const CElement* element : elements) {
        if (element->GetUniqueNumber() == uniqueNumber) {
            return true;
        }
    }
    return false;
}

CElement* CChannel::GetElement(uint16_t position) {
    // Unlike RemoveElementAt, a bad position here throws instead of being ignored.
    if (position >= elements.size()) {
        Fail("CChannel::Error: Element nothing", "CChannel::Error: Element nothing");
    }
    return elements[position];
}

uint16_t CChannel::CountOfType(uint16_t type) const {
    uint16_t count = 0;
    for (const CElement* element : elements) {
        if (element->GetType() == type) {
            ++count;
        }
    }
    return count;
}

// n counts from zero among elements of the same type, in list order. For a list [TAP, DET, TAP],
// FindOfType(TAP, 1) skips the first tap and returns the third element.
CElement* CChannel::FindOfType(uint16_t type, uint16_t n) const {
    uint16_t count = 0;
    for (CElement* element : elements) {
        if (element->GetType() == type) {
            if (count == n) {
                return element;
            }
            ++count;
        }
    }
    return nullptr;
}

// The n-th element of a kind, as its class; a listed element whose class does not match its type counts as
// missing rather than being used as something it is not.
template <typename Kind>
Kind* CChannel::Lookup(uint16_t type, uint16_t n, const char* line, const char* thrown) const {
    // dynamic_cast of a null pointer gives null, so "none found" and "wrong class" both reach
    // Fail.
    if (auto* found = dynamic_cast<Kind*>(FindOfType(type, n))) {
        return found;
    }
    // Fail never returns, so no return statement follows.
    Fail(line, thrown);
}

CTap* CChannel::GetTap(uint16_t n) {
    return Lookup<CTap>(TYPE_TAP, n, "CChannel::Error: Tap nothing", "CChannel::Error: Tap nothing");
}

CClapan* CChannel::GetClapan(uint16_t n) {
    return Lookup<CClapan>(TYPE_CLAPAN, n, "CChannel::Error: Clapan nothing", "Error: Clapan nothing");
}

CVaporizer* CChannel::GetVaporizer(uint16_t n) {
    return Lookup<CVaporizer>(TYPE_VAP, n, "CChannel::Error: Vaporizer nothing", "Error: Vaporizer nothing");
}

CDetector* CChannel::GetDetector(uint16_t n) {
    return Lookup<CDetector>(TYPE_DET, n, "CChannel::Error: Detector nothing", "Error: Detector nothing");
}

CExtDev* CChannel::GetExtDev(uint16_t n) {
    return Lookup<CExtDev>(TYPE_ED, n, "CChannel::Error: ExtDev nothing", "Error: ExtDev nothing");
}

CSingleTherm* CChannel::GetSingleTherm(uint16_t n) {
    return Lookup<CSingleTherm>(TYPE_ST, n, "CChannel::Error: SingleTherm nothing", "Error: SingleTherm nothing");
}

CGasIndicator* CChannel::GetGasIndicator(uint16_t n) {
    if (auto* found = dynamic_cast<CGasIndicator*>(FindOfType(TYPE_GI, n))) {
        return found;
    }
    // Unlike the other lookups, the message carries the current count and the requested index,
    // which shows whether the index was simply past the end.
    platform::Con().Printf("CChannel::Error: GasIndicator nothing GasIndicatorsCount = %u t_Number %u\n",
                           static_cast<unsigned>(GetGasIndicatorsCount()), static_cast<unsigned>(n));
    throw "Error: GasIndicator nothing";
}

CInjector* CChannel::GetInjector(uint16_t n) {
    if (auto* found = dynamic_cast<CInjector*>(FindOfType(TYPE_INJ, n))) {
        return found;
    }
    platform::Con().Printf("CChannel::Error: Injector nothing InjectorsCount = %u t_Number %u\n",
                           static_cast<unsigned>(GetInjectorsCount()), static_cast<unsigned>(n));
    throw "Error: Injector nothing";
}

// Each GetDetector call rescans the whole list, so the cost grows with detectors times elements.
uint16_t CChannel::GetFlameDetectorsCount() {
    uint16_t count = 0;
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        if (GetDetector(i)->IsFlameDetector()) {
            ++count;
        }
    }
    return count;
}

// n counts from zero among flame detectors only, in list order.
CDetector* CChannel::GetFlameDetector(uint16_t n) {
    uint16_t count = 0;
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        CDetector* detector = GetDetector(i);
        if (detector->IsFlameDetector()) {
            if (count == n) {
                return detector;
            }
            ++count;
        }
    }
    return nullptr;
}

// Non-flame detectors are not counted. For detectors [A flame, B not, C flame], C's board number
// gives 1. A gives 0, and so does B, because B is never matched.
uint16_t CChannel::GetFlameDetectorIndex(uint32_t boardUniqueNumber) {
    uint16_t count = 0;
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        CDetector* detector = GetDetector(i);
        if (detector->IsFlameDetector()) {
            if (detector->GetUniqueNumber() == boardUniqueNumber) {
                return count;
            }
            ++count;
        }
    }
    return 0;
}

bool CChannel::HasDetectorWithoutThermostat() {
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        CDetector* detector = GetDetector(i);
        // A detector that does not need a thermostat never makes this true, whether or not it has
        // one.
        if (detector->NeedsThermostat() && !detector->HasThermostat()) {
            return true;
        }
    }
    return false;
}

bool CChannel::HasNPD() {
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        if (GetDetector(i)->GetSubType() == 1) {
            return true;
        }
    }
    return false;
}

CExtDev* CChannel::GetConnectedExtDev() {
    // The first external device in list order whose IsConnected returns exactly 1 is chosen; any
    // other value counts as not connected.
    for (uint16_t i = 0; i < GetExtDevsCount(); ++i) {
        CExtDev* device = GetExtDev(i);
        if (device->IsConnected() == 1) {
            return device;
        }
    }
    return nullptr;
}

bool CChannel::HasConnectedExtDev() { return GetConnectedExtDev() != nullptr; }

bool CChannel::HasBoardTapOrExtDev() {
    for (uint16_t i = 0; i < GetTapsCount(); ++i) {
        CTap* tap = GetTap(i);
        // Only a tap of subtype 1 whose virtual type is TAP_BOARD qualifies. If no tap does, the
        // answer falls back to whether an external device is connected.
        if (tap->GetSubType() == 1 && tap->GetVirtualType() == TAP_BOARD) {
            return true;
        }
    }
    return HasConnectedExtDev();
}

void CChannel::MarkStageStart() { StageStart = Now(); }

void CChannel::MarkAnalysisStart() { AnalysisStart = Now(); }

// Unsigned subtraction keeps the difference right across a wrap of the 32-bit clock. For example,
// a start at 1000 and now at 1750 gives 750, which GetStageSeconds turns into 7.
uint32_t CChannel::GetStageHundredths() const { return Now() - StageStart; }

TimeValue CChannel::GetStageTime() const {
    // In analysis substage 1 the time counts from the analysis start mark instead of the stage
    // start mark.
    if (Stage == STAGE_ANALYSIS && SubStage == 1) {
        return TimeValue(Now() - AnalysisStart);
    }
    return TimeValue(Now() - StageStart);
}

void CChannel::CloseDetSaveFile() {
    // Only a non-negative handle is closed. The flags and handle are cleared, and the current name
    // is copied to the last name, even when no file was open.
    if (DetSaveFileHandle >= 0) {
        ::close(DetSaveFileHandle);
    }
    DetSaveFileOpened = 0;
    DetSaveFileHandle = kNoFile;
    LastDetSaveFileName = DetSaveFileName;
}

void CChannel::PushDetSaveData(const std::string& record) {
    std::lock_guard<platform::Mutex> guard(DetSaveDataLock.mutex);
    DetSaveData.Push(record);
}

size_t CChannel::GetDetSaveDataCount() const {
    // The count is a snapshot and may change as soon as the lock is released.
    std::lock_guard<platform::Mutex> guard(DetSaveDataLock.mutex);
    return DetSaveData.Size();
}

std::optional<std::string> CChannel::PopDetSaveData() {
    std::lock_guard<platform::Mutex> guard(DetSaveDataLock.mutex);
    // The empty test and the Pop happen under one lock, so another thread cannot take the last
    // record between them.
    if (DetSaveData.Empty()) {
        return std::nullopt;
    }
    return DetSaveData.Pop();
}
