// What the thermal desorber reports: its six measured values in tenths and the published bits of its flag word.
#include <gtest/gtest.h>

#include "accessories/TDesorber.h"

namespace {

TEST(TDesorberReport, ValuesAreTenthsAndOnlyRTIsSigned) {
    struct Case {
        uint8_t kind;
        uint16_t word;
        float degrees;
    };
    const Case cases[] = {
        {CTDesorber::kDataTT, 1502, 150.2f},
        {CTDesorber::kDataRT, 0xFF83, -12.5f},  // the signed word of -125
        {CTDesorber::kDataRT, 250, 25.0f},
        {CTDesorber::kDataBT, 0xFF83, 6541.1f},  // the same word is a plain count elsewhere
        {CTDesorber::kDataPT, 65535, 6553.5f},
        {CTDesorber::kDataFT, 0, 0.0f},
    };
    for (const Case& c : cases) {
        CTDesorber desorber;
        desorber.AddData(c.kind, c.word);
        for (uint8_t connection = 0; connection < kComputerCount; ++connection) {
            EXPECT_FLOAT_EQ(desorber.PopData(c.kind, connection), c.degrees) << int(c.kind) << " " << c.word;
        }
        EXPECT_EQ(desorber.PopData(c.kind, 0), 0.0f);
    }
}

TEST(TDesorberReport, FlagBitsZeroToFiveArePublished) {
    using FlagGetter = uint8_t (CTDesorber::*)() const;
    const FlagGetter bits[] = {&CTDesorber::GetStateFlag0, &CTDesorber::GetStateFlag1, &CTDesorber::GetStateFlag2,
                               &CTDesorber::GetStateFlag3, &CTDesorber::GetStateFlag4, &CTDesorber::GetStateFlag5};
    for (uint16_t word : {0x0000, 0x0001, 0x0002, 0x0021, 0x0014, 0x003F, 0x00C0, 0xFFFF}) {
        CTDesorber desorber;
        desorber.SetStateFlags(word);
        EXPECT_EQ(desorber.GetStateFlags(), word);
        for (uint8_t bit = 0; bit < 6; ++bit) {
            EXPECT_EQ((desorber.*bits[bit])(), (word >> bit) & 1) << std::hex << word << " bit " << int(bit);
        }
    }
}

TEST(TDesorberReport, StageAutoAndTheirReset) {
    CTDesorber desorber;
    EXPECT_FALSE(desorber.IsAuto());
    desorber.SetAuto();
    desorber.SetStage(6);
    desorber.SetStateFlags(0x0004);
    desorber.AddData(CTDesorber::kDataTT, 10);
    desorber.ResetMethod(METHOD_SLOT_WORK);
    EXPECT_EQ(desorber.GetStage(), 0);
    EXPECT_EQ(desorber.GetStateFlag2(), 0);
    // Neither the model nor the queued readings belong to the method.
    EXPECT_TRUE(desorber.IsAuto());
    EXPECT_EQ(desorber.GetDataCount(CTDesorber::kDataTT, 1), 1u);
}

}  // namespace
