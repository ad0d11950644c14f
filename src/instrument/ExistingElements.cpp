// The existing-elements bookkeeping: which recorded elements are new since the last record, and marking
// them all as existing. It answers from the model alone.
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Tap.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

// Every element the existing-elements file records: detectors, valves, thermostats, taps and regulators.
// `visit` answers true to stop the walk.
template <typename Visit>
bool ForEachRecordedElement(CChromatograph& chrom, Visit visit) {
    for (uint16_t i = 0; i < chrom.GetDetectorsCount(); ++i) {
        if (visit(static_cast<CElement&>(*chrom.GetDetector(i)))) {
            return true;
        }
    }
    for (uint16_t i = 0; i < chrom.GetClapansCount(); ++i) {
        if (visit(static_cast<CElement&>(*chrom.GetClapan(i)))) {
            return true;
        }
    }
    for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
        if (visit(static_cast<CElement&>(*chrom.GetThermostat(i)))) {
            return true;
        }
    }
    for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
        if (visit(static_cast<CElement&>(*chrom.GetTap(i)))) {
            return true;
        }
    }
    for (uint16_t i = 0; i < chrom.GetRegulatorsCount(); ++i) {
        if (visit(static_cast<CElement&>(*chrom.GetRegulator(i)))) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool CPanel::HasNewElements() const {
    return ForEachRecordedElement(*chrom, [](CElement& element) {
        // Only the power board's taps are recorded.
        return element.IsNew() && (element.GetType() != TYPE_TAP || element.GetVirtualType() == TAP_BOARD);
    });
}

void CPanel::MarkAllExisting() {
    ForEachRecordedElement(*chrom, [](CElement& element) {
        element.SetExist();
        return false;
    });
}
