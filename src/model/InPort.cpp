// The in-port's thermostat, split ratio, leak value, label and method reset.
#include "model/InPort.h"

#include "base/NumberConversion.h"
#include "base/TextUtils.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"

CInPort::CInPort() {
    // Slot 2 keeps its regulator when slot 0 receives a regulator with several channels.
    SetIndependentSlot(2);
    SetSubType(0);
}

CThermostat* CInPort::GetThermostat() const {
    if (Vaporizer != nullptr) {
        return Vaporizer->GetThermostat();
    }
    return Tap != nullptr ? Tap->GetThermostat() : nullptr;
}

void CInPort::SetDivision(uint8_t slot, float ratio) {
    // The small addend keeps a ratio read back and stored again from losing a thousandth.
    float product = (ratio + 0.00005f) * 1000.0f;
    WriteAt(Division, slot, model::TruncToUint32(product));
}

float CInPort::GetDivision(uint8_t slot) const { return static_cast<float>(ReadAt(Division, slot)) / 1000.0f; }

void CInPort::SetLeaklessValue(float v) {
    float product = v * 10.0f;
    LeakThreshold = model::TruncToUint32(product);
}

void CInPort::SetLabel(const std::string& label) { AssignWithoutControlBytes(Label, label); }

void CInPort::ResetMethod(uint8_t slot) {
    if (slot < kMethodSlotCount) {
        Division[slot] = 0;
        GasSaver[slot] = 0;
        SplitMode[slot] = 0;
    }
}
