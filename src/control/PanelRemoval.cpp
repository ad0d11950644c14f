// Elements that leave the instrument: the deferred deletion and the existing-elements bookkeeping.
#include "control/ElementRetiring.h"
#include "instrument/Panel.h"
#include "services/RemoveList.h"
#include "model/ClockThread.h"
#include "platform/Console.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Tap.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

// An entry is deleted once it has waited longer than this.
constexpr uint32_t kRemoveDelaySeconds = 60;

}  // namespace

void CPanel::AddToRemoveList(std::unique_ptr<CElement> element) {
    removeList->Push(globalTime->GetValueInSecondsOnly(), std::move(element));
}

void RemoveElements(RemoveList* removeList, const ClockThread* clock) {
    while (removeList != nullptr && !removeList->Empty()) {
        platform::Con().Printf("RemoveElements: RemoveList.size() %zu\n", removeList->Size());
        // Entries leave in the order they came: one that is too young ends the pass.
        if (clock->SecondsSince(removeList->Front().removalTime) <= kRemoveDelaySeconds) {
            break;
        }
        platform::Con().Print("RemoveElements: Remove\n");
        removeList->PopFront();
    }
    platform::Con().Print("RemoveElements: exit \n");
}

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
