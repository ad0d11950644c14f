/*
 * Checks CRegulatorOwner, which holds regulators in slots 0 to 3 and maps gas indices onto their
 * gas channels. Indices below the channel count of the slot-0 regulator use its channels;
 * otherwise indices 1 and 2 use the first channel of slots 1 and 2, and no index reaches slot 3.
 * Gas types and method copies go through the same mapping. Without a regulator the gas type is not
 * stored and reads 0.
 */
#include "model/RegulatorOwner.h"

#include <gtest/gtest.h>

#include "model/ThermOwner.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

// Reconfigures an existing regulator in place. Every case shares a, so its channel count is set
// again before each owner is built.
CRegulator* MakeRegulator(CRegulator& r, uint8_t channels) {
    r.SetChannelCount(channels);
    return &r;
}

}  // namespace

TEST(RegulatorOwnerTest, FreshOwnerFindsNothing) {
    CRegulatorOwner owner;
    for (uint8_t i = 0; i < 5; ++i) {
        EXPECT_EQ(owner.GetGasChannel(i), nullptr);
        EXPECT_FALSE(owner.HasGasChannel(i));
    }
    for (uint8_t s = 0; s < 4; ++s) {
        EXPECT_FALSE(owner.HasRegulator(s));
    }
    EXPECT_EQ(owner.GetGasType(), 0);
    owner.SetGasType(3);
    // With no regulator there is no gas channel to hold the type, so setting it changes nothing.
    EXPECT_EQ(owner.GetGasType(), 0);
    EXPECT_EQ(owner.GetUseOldGasBoard(), 0);
}

// Which channel serves each gas index, for the slot layouts that matter.
TEST(RegulatorOwnerTest, GasIndexFindsItsChannel) {
    CRegulator a;
    CRegulator b;
    CRegulator c;
    CRegulator d;
    struct Case {
        const char* layout;
        uint8_t firstChannels;  // channel count of a, in slot 0 when `a` is used
        CRegulator* slots[4];
        CGasChannel* expected[4];  // gas indices 0-3
    };
    const Case cases[] = {
        {"three channels in slot 0 beat slots 1 and 2", 3, {&a, &b, &c, nullptr},
         {&a.GetGasChannel(0), &a.GetGasChannel(1), &a.GetGasChannel(2), nullptr}},
        {"two channels in slot 0, slot 2 serves index 2", 2, {&a, nullptr, &c, nullptr},
         {&a.GetGasChannel(0), &a.GetGasChannel(1), &c.GetGasChannel(0), nullptr}},
        {"one channel in slot 0, slots 1 and 2 serve", 1, {&a, &b, &c, nullptr},
         {&a.GetGasChannel(0), &b.GetGasChannel(0), &c.GetGasChannel(0), nullptr}},
        {"slot 0 empty", 1, {nullptr, &b, nullptr, nullptr}, {nullptr, &b.GetGasChannel(0), nullptr, nullptr}},
        {"slot 3 is never reached by a gas index", 1, {nullptr, nullptr, nullptr, &d}, {nullptr, nullptr, nullptr, nullptr}},
    };
    for (const Case& k : cases) {
        MakeRegulator(a, k.firstChannels);
        CRegulatorOwner owner;
        for (uint8_t s = 0; s < 4; ++s) {
            owner.SetRegulator(s, k.slots[s]);
        }
        for (uint8_t i = 0; i < 4; ++i) {
            EXPECT_EQ(owner.GetGasChannel(i), k.expected[i]) << k.layout << ", index " << int(i);
            EXPECT_EQ(owner.HasGasChannel(i), k.expected[i] != nullptr) << k.layout << ", index " << int(i);
        }
    }
}

TEST(RegulatorOwnerTest, SlotsAboveThreeAreRefused) {
    CRegulator r;
    CRegulatorOwner owner;
    owner.SetRegulator(4, &r);
    // Slot 4 is beyond the four slots: setting it stores nothing, reading it answers null and
    // clearing it leaves slot 3 alone.
    EXPECT_EQ(owner.GetRegulator(4), nullptr);
    EXPECT_FALSE(owner.HasRegulator(4));
    for (uint8_t s = 0; s < 4; ++s) {
        EXPECT_EQ(owner.GetRegulator(s), nullptr);
    }
    owner.SetRegulator(3, &r);
    owner.ClearRegulator(4);
    EXPECT_EQ(owner.GetRegulator(3), &r);
    owner.ClearRegulator(3);
    EXPECT_FALSE(owner.HasRegulator(3));
}

TEST(RegulatorOwnerTest, ClearFirstTwoRegulatorsKeepsTheOthers) {
    CRegulator r[4];
    CRegulatorOwner owner;
    for (uint8_t s = 0; s < 4; ++s) {
        owner.SetRegulator(s, &r[s]);
    }
    owner.ClearFirstTwoRegulators();
    EXPECT_FALSE(owner.HasRegulator(0));
    EXPECT_FALSE(owner.HasRegulator(1));
    EXPECT_EQ(owner.GetRegulator(2), &r[2]);
    EXPECT_EQ(owner.GetRegulator(3), &r[3]);
}

TEST(RegulatorOwnerTest, GasTypesGoToTheChannelsOfIndicesZeroAndOne) {
    CRegulator r;
    r.SetChannelCount(2);
    CRegulatorOwner owner;
    owner.SetRegulator(0, &r);
    // The first gas type lands on the channel of index 0 and the second on index 1, here both
    // channels of the slot-0 regulator.
    owner.SetGasType(3);
    owner.SetGasTypeSecond(1);
    EXPECT_EQ(r.GetGasChannel(0).GetGasType(), 3);
    EXPECT_EQ(r.GetGasChannel(1).GetGasType(), 1);
    EXPECT_EQ(owner.GetGasType(), 3);
    EXPECT_EQ(owner.GetGasTypeSecond(), 1);
}

TEST(RegulatorOwnerTest, IndependentSlotNoneMatchesNoSlot) {
    CRegulatorOwner owner;
    // A fresh owner's independent slot matches none of the 256 byte values, so by default no real
    // slot is taken for it.
    for (int s = 0; s <= 255; ++s) {
        EXPECT_FALSE(owner.IsIndependentSlot(static_cast<uint8_t>(s))) << s;
    }
    owner.SetIndependentSlot(2);
    for (int s = 0; s <= 255; ++s) {
        EXPECT_EQ(owner.IsIndependentSlot(static_cast<uint8_t>(s)), s == 2) << s;
    }
}

TEST(RegulatorOwnerTest, CopyMethodCopiesEveryReachedChannel) {
    CRegulator a;
    CRegulator b;
    a.SetChannelCount(2);
    CRegulatorOwner owner;
    owner.SetRegulator(0, &a);
    owner.SetRegulator(2, &b);
    for (CGasChannel* ch : {&a.GetGasChannel(0), &a.GetGasChannel(1), &b.GetGasChannel(0)}) {
        ch->SetPrelaunch(3, 1);
        ch->SetProgramPointCount(3, 3);
    }
    // Destination 0 is copied from source 3. Indices 0 and 1 reach both channels of a and index 2
    // reaches b in slot 2, so all three are copied.
    owner.CopyMethod(0, 3);
    for (CGasChannel* ch : {&a.GetGasChannel(0), &a.GetGasChannel(1), &b.GetGasChannel(0)}) {
        EXPECT_EQ(ch->GetPrelaunch(0), 1);
        EXPECT_EQ(ch->GetProgramPointCount(0), 3);
    }
}

TEST(RegulatorOwnerTest, CopyMethodWithOnlySlotThreeCopiesNothing) {
    CRegulator d;
    d.GetGasChannel(0).SetPrelaunch(3, 1);
    CRegulatorOwner owner;
    owner.SetRegulator(3, &d);
    // No gas index reaches slot 3, so its channel keeps prelaunch 0 in the destination.
    owner.CopyMethod(0, 3);
    EXPECT_EQ(d.GetGasChannel(0).GetPrelaunch(0), 0);
}
