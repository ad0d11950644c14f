// The detectors' slowly changing values: supply voltages, source state and balance.
#include "protocol/SignalValuesCadr.h"

#include <string>

#include "instrument/Panel.h"
#include "model/ChannelParts.h"
#include "model/Chromatograph.h"
#include "protocol/CadrCollect.h"
#include "protocol/TextCadr.h"
#include "regulation/Detector.h"
#include "regulation/DetectorSubtype.h"
#include "regulation/Dtp.h"

namespace {

// The parameter identifiers handed to AddElementParam, one per entry; the names in the trailing
// comments are the entries they go out as.
constexpr uint32_t kSignalValueMainSupply = 150;  // "MSV"
constexpr uint32_t kSignalValueOtherSupply = 151; // "SSV"
constexpr uint32_t kSignalValueStatusCS = 164;    // "CS"
constexpr uint32_t kSignalValueBalance = 168;     // "BLS"
constexpr uint32_t kSignalValuePossible = 174;    // "PossSignal"
constexpr uint32_t kSignalValueSource = 149;      // "Source"

// Only these source types carry a main supply reading, so a detector of any other type sends no
// "MSV"; the next function limits "SSV" to types 1 and 3 in the same way.
bool HasMainSupplyReading(uint8_t sourceType) {
    return sourceType == 1 || sourceType == 2 || sourceType == 4 || sourceType == 6;
}
bool HasOtherSupplyReading(uint8_t sourceType) { return sourceType == 1 || sourceType == 3; }

}  // namespace

// Null detector slots are skipped; each detector's name, number and unique number are worked out
// once and shared by all its entries.
void CollectSignalValuesCadr(CPanel& panel, TextCadrTable& table, uint16_t number) {
    CChromatograph& chrom = *panel.GetChrom();
    for (uint16_t i = 0; i < chrom.GetDetectorsCount(); ++i) {
        CDetector* detector = chrom.GetDetector(i);
        if (detector == nullptr) {
            continue;
        }
        CElement& element = *detector;
        const std::string name = GetElementTextName(table.DevNames(), element);
        const int32_t n = element.GetCompNumber();
        const uint32_t unique = element.GetUniqueNumber();
        // Returns whether AddElementParam took the entry, which only the possible-signal notice
        // makes use of.
        auto add = [&](uint32_t paramId) {
            return AddElementParam(panel, table, name, n, METHOD_SLOT_WORK, unique, paramId, number, 1);
        };
        if (HasMainSupplyReading(detector->GetSourceType())) {
            add(kSignalValueMainSupply);
        }
        if (HasOtherSupplyReading(detector->GetSourceType())) {
            add(kSignalValueOtherSupply);
        }
        const uint16_t subtype = element.GetSubType();
        // Only the two thermal-conductivity subtypes send "CS" and "BLS"; "CS!" with "0" goes
        // between them when the bridge has balance control on and the detector's CS status is 0.
        if (subtype == DET_TCD || subtype == DET_CCD) {
            add(kSignalValueStatusCS);
            const CDTP* bridge = channel_parts::Bridge(*detector);
            if (bridge != nullptr && bridge->GetBalanceControl() != 0 && detector->GetStatusCS() == 0) {
                AddTypedEntry(table, name, "CS!", n, "i", "0");
            }
            add(kSignalValueBalance);
        }
        // Cleared only once the notice is in the frame: a full table keeps it for the next one.
        if (detector->GetPossSignal() != 0 && add(kSignalValuePossible)) {
            detector->ClearPossSignal();
        }
        // The source type goes out for every non-null detector, after all of its other values.
        add(kSignalValueSource);
    }
}
