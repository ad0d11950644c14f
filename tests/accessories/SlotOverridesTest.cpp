// The method-slot operations of every accessory kind, reached through the base class as the link, the panel
// and the method files reach them: copy, reset, set and get of the six slots, and what a slot above 5 does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/BON.h"
#include "accessories/Conditioner.h"
#include "accessories/CryoHub.h"
#include "accessories/DesorberPB.h"
#include "accessories/HydroSensor.h"
#include "accessories/ManualExtDev.h"
#include "accessories/Pyrolysis.h"
#include "accessories/PyrolysisPB.h"
#include "accessories/TDesorber.h"
#include "platform/sim/CaptureConsole.h"

namespace {

// One kind that keeps method records: how to tell a record apart from a fresh one, what a reset of a slot
// does, and the console line of a slot above 5.
struct SlotKindCase {
    const char* name;
    std::unique_ptr<CExtDev> (*make)();
    void (*mark)(ExtMethodRecord&);
    bool (*isMarked)(ExtMethodRecord&);
    bool resetClears;
    const char* beyondSlotLine;
};

template <typename Device>
std::unique_ptr<CExtDev> MakeSlotKind() {
    return std::make_unique<Device>();
}

template <typename Record>
Record& SlotRecordOf(ExtMethodRecord& record) {
    return static_cast<Record&>(record);
}

const SlotKindCase kSlotKinds[] = {
    {"AGS", MakeSlotKind<CAGS>, [](ExtMethodRecord& r) { SlotRecordOf<AgsMethodRecord>(r).SetInjectionsCount(7); },
     [](ExtMethodRecord& r) { return SlotRecordOf<AgsMethodRecord>(r).GetInjectionsCount() == 7; }, true,
     "ERROR: CAGS::GetMethod\n"},
    {"ALS", MakeSlotKind<CALS>, [](ExtMethodRecord& r) { SlotRecordOf<AlsMethodRecord>(r).SetFirstVial(7); },
     [](ExtMethodRecord& r) { return SlotRecordOf<AlsMethodRecord>(r).GetFirstVial() == 7; }, true,
     "ERROR: CALS::GetMethod \x06\n"},
    {"ALS3D", MakeSlotKind<CALS3D>, [](ExtMethodRecord& r) { SlotRecordOf<AlsMethodRecord>(r).SetLastVial(7); },
     [](ExtMethodRecord& r) { return SlotRecordOf<AlsMethodRecord>(r).GetLastVial() == 7; }, true,
     "ERROR: CALS::GetMethod \x06\n"},
    {"AVS", MakeSlotKind<CAVS>, [](ExtMethodRecord& r) { SlotRecordOf<AvsMethodRecord>(r).SetPressure2(7.0f); },
     [](ExtMethodRecord& r) { return SlotRecordOf<AvsMethodRecord>(r).GetPressure2Raw() == 70; }, true,
     "ERROR: CAVS::GetMethod 6\n"},
    {"BON", MakeSlotKind<CBON>, [](ExtMethodRecord& r) { SlotRecordOf<BonMethodRecord>(r).SetStepCount(5); },
     [](ExtMethodRecord& r) { return SlotRecordOf<BonMethodRecord>(r).GetStepCount() == 5; }, true, ""},
    {"PYR", MakeSlotKind<CPyrolysis>,
     [](ExtMethodRecord& r) { SlotRecordOf<PyrolysisMethodRecord>(r).SetStepCount(5); },
     [](ExtMethodRecord& r) { return SlotRecordOf<PyrolysisMethodRecord>(r).GetStepCount() == 5; }, true,
     "ERROR: CPyrolysis::GetMethod\n"},
    // The programme pyrolyser and desorber keep the base's reset: their slots stay as they are.
    {"PRL", MakeSlotKind<CPyrolysisPB>,
     [](ExtMethodRecord& r) { SlotRecordOf<PyrolysisPBMethodRecord>(r).SetStepCount(2, 5); },
     [](ExtMethodRecord& r) { return SlotRecordOf<PyrolysisPBMethodRecord>(r).GetStepCount(2) == 5; }, false, ""},
    {"DES", MakeSlotKind<CDesorberPB>,
     [](ExtMethodRecord& r) { SlotRecordOf<DesorberPBMethodRecord>(r).GetBakingTime().Set(7); },
     [](ExtMethodRecord& r) { return SlotRecordOf<DesorberPBMethodRecord>(r).GetBakingTime().Get() == 7; }, false,
     "ERROR: CDesorberPB::GetMethod\n"},
    {"TDS", MakeSlotKind<CTDesorber>,
     [](ExtMethodRecord& r) { SlotRecordOf<TDesorberMethodRecord>(r).GetWaitingTime().Set(7); },
     [](ExtMethodRecord& r) { return SlotRecordOf<TDesorberMethodRecord>(r).GetWaitingTime().Get() == 7; }, true,
     "ERROR: CTDesorber::GetMethod\n"},
    // The manual device's reset gives its defaults, which the mark is not.
    {"ED", MakeSlotKind<CManualExtDev>,
     [](ExtMethodRecord& r) { SlotRecordOf<ManualMethodRecord>(r).GetSamplingTime().Set(7); },
     [](ExtMethodRecord& r) { return SlotRecordOf<ManualMethodRecord>(r).GetSamplingTime().Get() == 7; }, true,
     "ERROR: CManualExtDev::GetMethod 6\n"},
};

TEST(AccessorySlots, CopySetAndGetThroughTheBase) {
    for (const SlotKindCase& c : kSlotKinds) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CExtDev> device = c.make();
        CExtDev& root = *device;
        platform::sim::CaptureConsole console;

        c.mark(*root.GetMethod(METHOD_SLOT_COMP2));
        root.SetMethod(6, root.GetMethod(METHOD_SLOT_COMP2));  // no such slot: no record takes it
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            EXPECT_EQ(c.isMarked(*root.GetMethod(slot)), slot == METHOD_SLOT_COMP2) << int(slot);
        }
        EXPECT_EQ(console.Text(), "");

        root.CopyMethod(METHOD_SLOT_WORK, METHOD_SLOT_COMP2);
        EXPECT_TRUE(c.isMarked(*root.GetMethod(METHOD_SLOT_WORK)));
        root.SetMethod(METHOD_SLOT_NEW, root.GetMethod(METHOD_SLOT_COMP2));
        EXPECT_TRUE(c.isMarked(*root.GetMethod(METHOD_SLOT_NEW)));
        EXPECT_FALSE(c.isMarked(*root.GetMethod(METHOD_SLOT_CURR)));
        // The copy is a record of its own: a later change of the source does not reach it.
        root.CopyMethod(METHOD_SLOT_COMP2, METHOD_SLOT_COMP1);
        EXPECT_FALSE(c.isMarked(*root.GetMethod(METHOD_SLOT_COMP2)));
        EXPECT_TRUE(c.isMarked(*root.GetMethod(METHOD_SLOT_WORK)));
        EXPECT_EQ(console.Text(), "");

        EXPECT_EQ(root.GetMethod(6), root.GetMethod(METHOD_SLOT_WORK));
        EXPECT_EQ(console.Text(), c.beyondSlotLine);
    }
}

TEST(AccessorySlots, ResetTouchesTheNamedSlotAlone) {
    for (const SlotKindCase& c : kSlotKinds) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CExtDev> device = c.make();
        CExtDev& root = *device;
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            c.mark(*root.GetMethod(slot));
        }
        for (uint8_t beyond : {6, 7, 9, 255}) {
            root.ResetMethod(beyond);
        }
        root.ResetMethod(METHOD_SLOT_COMP1);
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            const bool cleared = c.resetClears && slot == METHOD_SLOT_COMP1;
            EXPECT_EQ(c.isMarked(*root.GetMethod(slot)), !cleared) << int(slot);
        }
    }
}

TEST(AccessorySlots, ResetGivesEachKindsFreshRecord) {
    CBON bon;
    bon.GetMethod(METHOD_SLOT_NEW)->SetStepCount(6);
    bon.GetMethod(METHOD_SLOT_NEW)->GetStep(1).SetValue(50.0f);
    bon.ResetMethod(METHOD_SLOT_NEW);
    EXPECT_EQ(bon.GetMethod(METHOD_SLOT_NEW)->GetStepCount(), 2);
    EXPECT_EQ(bon.GetMethod(METHOD_SLOT_NEW)->GetStep(1).GetValueTenths(), 0);

    CPyrolysis pyr;
    pyr.GetMethod(METHOD_SLOT_NEW)->SetStepCount(7);
    pyr.GetMethod(METHOD_SLOT_NEW)->GetStep(0).SetValue(300.0f);
    pyr.ResetMethod(METHOD_SLOT_NEW);
    EXPECT_EQ(pyr.GetMethod(METHOD_SLOT_NEW)->GetStepCount(), 3);
    EXPECT_EQ(pyr.GetMethod(METHOD_SLOT_NEW)->GetStep(0).GetValueTenths(), 0);

    CManualExtDev manual;
    manual.ResetMethod(METHOD_SLOT_CURR);
    ManualMethodRecord& record = *manual.GetMethod(METHOD_SLOT_CURR);
    EXPECT_EQ(record.GetPurgeTime().Get(), 6000u);
    EXPECT_EQ(record.GetBlowingTime().Get(), 12000u);
    EXPECT_EQ(record.GetSamplingTime().Get(), 1500u);
    // A new device's records are zero until a reset gives them the defaults.
    EXPECT_EQ(manual.GetMethod(METHOD_SLOT_WORK)->GetPurgeTime().Get(), 0u);
}

// The kinds that keep no method records answer no record for any slot, print nothing, and take no copy.
TEST(AccessorySlots, KindsWithoutRecordsKeepTheBase) {
    const std::pair<const char*, std::unique_ptr<CExtDev> (*)()> kinds[] = {
        {"CND", MakeSlotKind<CConditioner>},
        {"CHB", MakeSlotKind<CCryoHub>},
        {"HS", MakeSlotKind<CHydroSensor>},
    };
    for (const auto& [name, make] : kinds) {
        SCOPED_TRACE(name);
        platform::sim::CaptureConsole console;
        std::unique_ptr<CExtDev> device = make();
        CExtDev& root = *device;
        for (uint8_t slot : {0, 5, 6, 255}) {
            EXPECT_EQ(root.GetMethod(slot), nullptr) << int(slot);
            root.ResetMethod(slot);
            root.SetMethod(slot, nullptr);
        }
        root.CopyMethod(METHOD_SLOT_WORK, METHOD_SLOT_NEW);
        EXPECT_EQ(console.Text(), "");
    }
    // The hub's one set of method values is not a slot: a copy leaves it as it is.
    CCryoHub hub;
    hub.SetMethodParam(CCryoHub::kCoolTime, 45);
    static_cast<CExtDev&>(hub).CopyMethod(METHOD_SLOT_WORK, METHOD_SLOT_NEW);
    EXPECT_EQ(hub.GetMethodParam(CCryoHub::kCoolTime), 45);
}

// The step counts of a slot's programmes, asked of the base as the PC frames ask them: the kinds with
// temperature programmes answer their own slot's counts, programme by programme; every other kind none.
TEST(AccessorySlots, StepCountsAreTheSlotsProgrammes) {
    using Counts = CExtDev::StepCounts;
    struct Case {
        const char* name;
        std::unique_ptr<CExtDev> (*make)();
        void (*fill)(CExtDev&);  // sets slot 2 to 4 steps (4, 6 and 5 for the three programmes)
        Counts counts;
    };
    const Case cases[] = {
        {"PYR", MakeSlotKind<CPyrolysis>,
         [](CExtDev& d) { static_cast<CPyrolysis&>(d).GetMethod(2)->SetStepCount(4); }, {4, 0, 0}},
        {"BON", MakeSlotKind<CBON>, [](CExtDev& d) { static_cast<CBON&>(d).GetMethod(2)->SetStepCount(4); },
         {4, 0, 0}},
        {"DES", MakeSlotKind<CDesorberPB>,
         [](CExtDev& d) { static_cast<CDesorberPB&>(d).GetMethod(2)->SetStepCount(4); }, {4, 0, 0}},
        {"PRL", MakeSlotKind<CPyrolysisPB>,
         [](CExtDev& d) {
             PyrolysisPBMethodRecord* record = static_cast<CPyrolysisPB&>(d).GetMethod(2);
             record->SetStepCount(0, 4);
             record->SetStepCount(1, 6);
             record->SetStepCount(2, 5);
         },
         {4, 6, 5}},
        {"ALS", MakeSlotKind<CALS>, [](CExtDev&) {}, {0, 0, 0}},
        {"TDS", MakeSlotKind<CTDesorber>, [](CExtDev&) {}, {0, 0, 0}},
        {"ED", MakeSlotKind<CManualExtDev>, [](CExtDev&) {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CExtDev> device = c.make();
        c.fill(*device);
        EXPECT_EQ(device->GetStepCounts(2), c.counts);
        if (c.counts[0] != 0) {
            EXPECT_NE(device->GetStepCounts(3), c.counts);  // another slot's own counts
        }
    }
}

}  // namespace
