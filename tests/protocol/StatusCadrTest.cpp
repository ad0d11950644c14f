// The element status frame: the opening entry, the change rule per connection index, the not-in-use notice
// and the channel, vaporizer, tap, clapan and injector sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameRig.h"
#include "model/Clapan.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "protocol/CadrCollect.h"
#include "protocol/StatusCadr.h"

namespace {

using frame_rig::FrameTest;
using frame_rig::Make;

using Entries = std::vector<std::string>;
const std::string kOpening = "N/1/N/s=0";

class StatusCadrTest : public FrameTest {
protected:
    // The frame for connection index `index` (PC connection index + 1).
    Entries Frame(uint8_t index) {
        CollectStatusCadr(panel, table, static_cast<uint16_t>(index + 1), index);
        return TakeEntries();
    }
    // What the link's set-up of a new PC connection resets of the elements these tests use: the not-in-use
    // flags of vaporizers, taps and injectors and the injectors' leak state; clapans and channels keep theirs.
    void SetUpConnection(uint8_t index) {
        for (uint16_t i = 0; i < chrom.GetVaporizersCount(); ++i) {
            chrom.GetVaporizer(i)->SetComputerFlag(index, 0);
        }
        for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
            chrom.GetTap(i)->SetComputerFlag(index, 0);
        }
        for (uint16_t i = 0; i < chrom.GetInjectorsCount(); ++i) {
            chrom.GetInjector(i)->SetReportedLeakState(index, 0);
            chrom.GetInjector(i)->SetComputerFlag(index, 0);
        }
    }
};

TEST_F(StatusCadrTest, AnEmptyInstrumentGivesTheOpeningEntryAlone) {
    EXPECT_EQ(Frame(0), Entries{kOpening});
}

TEST_F(StatusCadrTest, AVaporizerOutsideEveryChannelIsToldOnceAndAgainWhenTakenUp) {
    AddChannels(1);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    Detach(*vaporizer);

    EXPECT_EQ(Frame(0), (Entries{kOpening, "I/0/NC!/i=1"}));
    EXPECT_EQ(Frame(0), Entries{kOpening});
    // Connection index 1 has its own reported values.
    EXPECT_EQ(Frame(1), (Entries{kOpening, "I/0/NC!/i=1"}));

    chrom.GetChannel(0).AddElement(vaporizer);
    EXPECT_EQ(Frame(0), (Entries{kOpening, "I/0/NC!/i=0"}));
    EXPECT_EQ(Frame(0), Entries{kOpening});
}

TEST_F(StatusCadrTest, PassportPermitIsNotRepeatedToANewPcOnTheSameIndex) {
    AddChannels(2);
    chrom.GetChannel(1).SetPassportPermit(1);
    EXPECT_EQ(Frame(2), (Entries{kOpening, "H/2/PP!/i=1"}));
    SetUpConnection(2);
    EXPECT_EQ(Frame(2), Entries{kOpening});
    chrom.GetChannel(1).SetPassportPermit(0);
    EXPECT_EQ(Frame(2), (Entries{kOpening, "H/2/PP!/i=0"}));
}

TEST_F(StatusCadrTest, ASetUpResetsTheVaporizerButNotTheClapan) {
    AddChannels(1);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    auto* clapan = Make<CClapan>(TYPE_CLAPAN);
    chrom.AddClapan(clapan);
    Detach(*vaporizer);
    Detach(*clapan);
    EXPECT_EQ(Frame(0), (Entries{kOpening, "I/0/NC!/i=1", "V/1/NC!/i=1"}));
    SetUpConnection(0);
    EXPECT_EQ(Frame(0), (Entries{kOpening, "I/0/NC!/i=1"}));
}

TEST_F(StatusCadrTest, DisabledTapsAndClapansAddNothing) {
    AddChannels(1);
    auto* tap = Make<CTap>(TYPE_TAP);
    chrom.AddTap(tap);
    auto* clapan = Make<CClapan>(TYPE_CLAPAN);
    chrom.AddClapan(clapan);
    Detach(*tap);
    Detach(*clapan);
    tap->SetEnabled(0);
    clapan->SetEnabled(0);
    EXPECT_EQ(Frame(0), Entries{kOpening});
    tap->SetEnabled(1);
    tap->SetVirtualType(TAP_VIRTUAL);
    EXPECT_EQ(Frame(0), (Entries{kOpening, "MV/1/NC!/i=1"}));
}

TEST_F(StatusCadrTest, AnInjectorWithoutInPortHasNoLeakEntry) {
    AddChannels(1);
    auto* injector = Make<CInjector>(TYPE_INJ);
    chrom.AddInjector(injector);
    chrom.GetChannel(0).SetStage(STAGE_READY);
    // Without an in-port the carrier gas counts as present; a "no gas" told before is withdrawn.
    injector->SetReportedGasState(0, 1);
    injector->SetComputerFlag(0, 1);
    EXPECT_EQ(Frame(0), (Entries{kOpening, "J/1/HE!/i=0", "J/1/NC!/i=0"}));
    EXPECT_EQ(Frame(0), Entries{kOpening});
}

TEST_F(StatusCadrTest, AnInjectorInNoSwitchedOnChannelGivesOnlyItsNotInUseEntry) {
    AddChannels(1);
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    chrom.AddInPort(inPort);
    auto* injector = Make<CInjector>(TYPE_INJ);
    injector->SetInPort(inPort);
    chrom.AddInjector(injector);
    injector->SetReportedGasState(0, 1);
    injector->SetReportedLeakState(0, 1);
    Detach(*injector);
    EXPECT_EQ(Frame(0), (Entries{kOpening, "J/1/NC!/i=1"}));
    EXPECT_EQ(injector->GetReportedGasState(0), 1);
    EXPECT_EQ(injector->GetReportedLeakState(0), 1);

    chrom.GetChannel(0).AddElement(injector);
    chrom.GetChannel(0).SetStage(STAGE_READY);
    EXPECT_EQ(Frame(0), (Entries{kOpening, "P/1/LKG!/i=0", "J/1/HE!/i=0", "J/1/NC!/i=0"}));
}

// A change refused by a full table stays unreported and goes out with a later frame.
TEST_F(StatusCadrTest, AChangeRefusedByAFullTableGoesOutLater) {
    AddChannels(1);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    Detach(*vaporizer);
    while (table.CadrCount() < kTextCadrCapacity - 1) {
        AddIntEntry(table, "X", "X", 1, "0");  // the adder, not an inline fill: g++ 12 -O3 warns falsely on that
    }
    CollectStatusCadr(panel, table, 1, 0);  // the opening entry takes the last place
    EXPECT_EQ(vaporizer->GetComputerFlag(0), 0);
    ClearTextCadr(table);
    EXPECT_EQ(Frame(0), (Entries{kOpening, "I/0/NC!/i=1"}));
}

}  // namespace
