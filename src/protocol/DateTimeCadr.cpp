// The date and time frame, with the position of everything that switches.
#include <string>

#include "accessories/ExtDev.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/InPort.h"
#include "model/Tap.h"
#include "protocol/CadrCollect.h"
#include "protocol/InstrumentCadrs.h"
#include "protocol/KeyStrings.h"
#include "regulation/Detector.h"
#include "regulation/DetectorSubtype.h"
#include "services/NameDictionary.h"

namespace {

constexpr uint32_t kParamCurrentDate = 56;      // "CurrentDate="
constexpr uint32_t kParamCurrentTime = 57;      // "CurrentTime="
constexpr uint32_t kParamFM = 73;               // "FM"
constexpr uint32_t kParamTTO = 110;             // "TTO"
constexpr uint32_t kParamCurrentPosition = 167; // "CurrentPosition"
constexpr uint32_t kParamCP = 1210;             // "CP"
// A manual accessory of this external type has a position a PC shows.
constexpr uint8_t kPositionedExtType = 5;

// One single-valued working value of an element, under the given name and the element's number.
void AddPosition(CPanel& panel, TextCadrTable& table, std::string_view devName, CElement& element, uint32_t paramId,
                 uint16_t connection) {
    AddElementParam(panel, table, devName, element.GetCompNumber(), METHOD_SLOT_WORK, element.GetUniqueNumber(),
                    paramId, connection, 1);
}

}  // namespace

void CollectDateTimeCadr(CPanel& panel, TextCadrTable& table, uint16_t connection) {
    CChromatograph& chrom = *panel.GetChrom();
    const NameDictionary& names = table.DevNames();

    for (const uint32_t param : {kParamCurrentDate, kParamCurrentTime, kParamFM}) {
        AddPosition(panel, table, KeyStrings::kChromatograph, chrom, param, connection);
    }
    if (chrom.IsAuxPresent() != 0) {
        AddPosition(panel, table, KeyStrings::kChromatograph, chrom, kParamTTO, connection);
    }

    // Board taps and multi-position valves, each followed by the in-port it feeds; that in-port is told even
    // while the tap itself is disabled.
    for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
        CTap& tap = *chrom.GetTap(i);
        if (tap.GetVirtualType() != TAP_BOARD && !tap.IsMultiPosValve()) {
            continue;
        }
        if (tap.IsEnabled() != 0) {
            AddPosition(panel, table, GetDevTextName(names, tap.GetType(), tap.GetVirtualType()), tap,
                        kParamCurrentPosition, connection);
        }
        if (CInPort* inPort = chrom.GetInPortByTap(&tap)) {
            AddPosition(panel, table, KeyStrings::kP, *inPort, kParamCurrentPosition, connection);
        }
    }
    for (uint16_t i = 0; i < chrom.GetClapansCount(); ++i) {
        AddPosition(panel, table, KeyStrings::kV, *chrom.GetClapan(i), kParamCurrentPosition, connection);
    }
    for (uint16_t i = 0; i < chrom.GetDetectorsCount(); ++i) {
        CDetector& detector = *chrom.GetDetector(i);
        if (detector.GetSubType() == DET_PID) {
            AddPosition(panel, table, GetDevTextName(names, detector.GetType(), detector.GetSubType()), detector,
                        kParamCurrentPosition, connection);
        }
    }
    for (uint16_t i = 0; i < chrom.GetExtDevsCount(); ++i) {
        CExtDev* device = chrom.GetExtDev(i);
        if (device == nullptr || !device->IsManualExtDev() || device->GetExtType() != kPositionedExtType) {
            continue;
        }
        const std::string devName = GetDevTextName(names, device->GetType(), device->GetSubType());
        AddPosition(panel, table, devName, *device, kParamCurrentPosition, connection);
        AddPosition(panel, table, devName, *device, kParamCP, connection);
    }
}
