// The configuration signature a PC's method copy is checked against. A consistency check of the PC's copy
// against this instrument, not access control: the write permission it decides is kept by the PC connections.
#include <algorithm>

#include "control/ConfigSignature.h"
#include "instrument/Panel.h"
#include "link/Fcs16.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Tap.h"
#include "regulation/Detector.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

constexpr uint8_t kSignatureKind = 1;
constexpr uint16_t kSignatureStart = 0x1234;
constexpr uint16_t kLastSignatureDetectorSubType = 10;

// The running check value; every value fed is cut to its low byte.
class CheckValue {
public:
    void Step(uint32_t value) { v = Fcs16Update(v, static_cast<uint8_t>(value)); }
    uint16_t Value() const { return v; }

private:
    uint16_t v = kSignatureStart;
};

}  // namespace

// What a method depends on: heaters, regulators with the gas of their first channel, taps, valves and
// detectors by subtype. A PC whose copy came from another configuration gets another value.
uint32_t CPanel::GetConfigSignature(uint8_t kind) const {
    const uint32_t kindBits = static_cast<uint32_t>(kind) << 16;
    if (kind != kSignatureKind || chrom == nullptr) {
        return kindBits;
    }
    CheckValue check;
    for (uint16_t i = 0; i < chrom->GetThermostatsCount(); ++i) {
        check.Step(chrom->GetThermostat(i)->GetHeaterNumber() + 1u);
    }
    check.Step(10);
    uint32_t lastBoard = 0;
    for (uint16_t i = 0; i < chrom->GetRegulatorsCount(); ++i) {
        lastBoard = std::max<uint32_t>(lastBoard, chrom->GetRegulator(i)->GetBoardNumber());
    }
    for (uint32_t board = 0; board <= lastBoard; ++board) {
        for (uint16_t i = 0; i < chrom->GetRegulatorsCount(); ++i) {
            CRegulator* regulator = chrom->GetRegulator(i);
            if (regulator->GetBoardNumber() == board) {
                check.Step(board * 6 + regulator->GetNumberOnBoard() + 21);
                check.Step(regulator->GetGasChannel(0).GetKind());
            }
        }
    }
    check.Step(20);
    for (uint16_t i = 0; i < chrom->GetTapsCount(); ++i) {
        check.Step(chrom->GetTap(i)->GetPhysicalNumber());
    }
    check.Step(30);
    for (uint16_t i = 0; i < chrom->GetClapansCount(); ++i) {
        check.Step(chrom->GetClapan(i)->GetPhysicalNumber());
    }
    check.Step(40);
    for (uint16_t subType = 0; subType <= kLastSignatureDetectorSubType; ++subType) {
        check.Step(subType);
        for (uint16_t i = 0; i < chrom->GetDetectorsCount(); ++i) {
            CDetector* detector = chrom->GetDetector(i);
            if (detector->GetSubType() == subType) {
                // The board's number: it stays the same across restarts, unlike the element's.
                check.Step(detector->GetUniqueNumber());
            }
        }
    }
    check.Step(50);
    return kindBits + check.Value();
}

bool CheckConfigSignature(const CPanel& panel, uint8_t kind, uint32_t value) {
    return value == panel.GetConfigSignature(kind);
}

void CPanel::TakeConfigSignature(uint16_t source, const char* text) {
    connections.TakeConfigSignature(GetCompOfSource(source), text,
                                    [this](uint8_t kind) { return GetConfigSignature(kind); });
}
