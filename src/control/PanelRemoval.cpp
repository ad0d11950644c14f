// Elements that leave the instrument: their deferred deletion.
#include "control/ElementRetiring.h"
#include "instrument/Panel.h"
#include "services/RemoveList.h"
#include "model/ClockThread.h"
#include "platform/Console.h"
#include "model/Chromatograph.h"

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
