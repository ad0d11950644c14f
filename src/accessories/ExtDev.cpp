// What every accessory shares: its computer number, readiness of its zones and regulators, and the defaults
// a kind without method slots keeps.
#include "accessories/ExtDev.h"

#include "base/TextUtils.h"
#include "regulation/GasChannel.h"

// Both values are widened to double before 1.0 is added. The test is true when measured lies in
// [setPoint-1, setPoint+1]: with set point 150, a reading of 149.0 is ready and 148.9 is not.
bool IsTempWithinOneDegree(float setPoint, float measured) {
    const double s = setPoint;
    const double m = measured;
    return !(s - 1.0 > m || m > s + 1.0);
}

// A nonzero VirtualType selects VirtualNumber, otherwise PortNumber. The +1 is done in int before
// the cast, so port 2 gives 3 and number 255 gives 256.
uint16_t CExtDev::GetCompNumber() {
    const uint8_t number = VirtualType != 0 ? VirtualNumber : PortNumber;
    return static_cast<uint16_t>(number + 1);
}

void CExtDev::CopyMethod(uint8_t, uint8_t) {}

// Only gas index 0 is consulted.
bool CExtDev::IsRegulatorReady() const {
    const CGasChannel* channel = GetGasChannel(0);
    return channel == nullptr || channel->IsReady();
}

bool CExtDev::HoldsReadiness(bool) const { return false; }

void CExtDev::ResetMethod(uint8_t) {}

void CExtDev::ClearComputerData(uint8_t) {}

void CExtDev::SetMethod(uint8_t, const ExtMethodRecord*) {}

ExtMethodRecord* CExtDev::GetMethod(uint8_t) { return nullptr; }

// Codes 0–19 set their flag, and setting one does not clear flag 0 (ClearNoErrorFlag does). Any
// code of 20 or more replaces the previous high code.
void CExtDev::SetErrorCode(uint8_t code) {
    if (code < kErrorCodeCount) {
        ErrorCodes[code] = 1;
    } else {
        LastHighErrorCode = code;
    }
}

// Flag 0 is restored to 1, the "no error" state. Every other flag and the high code are cleared.
void CExtDev::ResetErrorCodes() {
    ErrorCodes[0] = 1;
    LastHighErrorCode = 0;
    for (uint8_t code = 1; code < kErrorCodeCount; ++code) {
        ErrorCodes[code] = 0;
    }
}

void CExtDev::SetExtType(uint8_t type) {
    ExtType = type;
    // Connected follows the type, so a later SetExtType overrides an earlier SetConnected: only
    // type 5 counts as connected.
    Connected = type == kCycledExtType ? 1 : 0;
}

void CExtDev::SetVersion(std::string_view version) { AssignWithoutControlBytes(Version, version); }

void CExtDev::AddReceivedData(const PeripheralCadr& frame) { ReceivedData.Push(frame); }

PeripheralCadr& CExtDev::PopReceivedData(PeripheralCadr& out) {
    // Length is zeroed first, so a caller can test Length == 0 even though out keeps its old
    // bytes.
    out.Length = 0;
    if (!ReceivedData.Empty()) {
        out = ReceivedData.Pop();
    }
    return out;
}

void CExtDev::AddDataToSend(const PeripheralCadr& frame) { DataToSend.Push(frame); }

PeripheralCadr& CExtDev::PeekDataToSend(PeripheralCadr& out) const {
    // The frame stays queued; PopDataToSend must follow to remove it.
    out.Length = 0;
    if (!DataToSend.Empty()) {
        out = DataToSend.Front();
    }
    return out;
}

void CExtDev::PopDataToSend() { DataToSend.Pop(); }
