// The injector's parameters through the panel's parameter access: column data, the column type with what it
// does to the in-port, the division, the in-port link, the compensating detector, regulator links and the
// carrier follow-up of a capillary column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Channel.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/InletParamsRig.h"
#include "regulation/Detector.h"

namespace {

using inlet_rig::InletParamsTest;
using inlet_rig::kFirstPc;
using inlet_rig::kPanel;
using model_rig::Make;

constexpr uint32_t kParamGasType = 137;
constexpr uint32_t kParamRegulatorSecondNumber = 144;
constexpr uint32_t kParamName = 186;
constexpr uint32_t kParamColumnLength = 254;
constexpr uint32_t kParamDivision = 261;
constexpr uint32_t kParamColumnType = 264;
constexpr uint32_t kParamDeadTime = 268;
constexpr uint32_t kParamCompensation = 269;
constexpr uint32_t kParamCompensationChoice = 270;
constexpr uint32_t kParamInPort = 271;
constexpr uint32_t kParamInPortType = 280;
constexpr uint32_t kParamSplitMode = 285;
constexpr uint32_t kParamIsoPress = 490;
constexpr uint32_t kParamChannel = 122;

class InjectorParamsTest : public InletParamsTest {};

TEST_F(InjectorParamsTest, ColumnLengthKeepsHundredthsAfterAddingAHalfThousandth) {
    CInjector* injector = AddInjector(AddInPort(0));
    struct Case {
        const char* text;
        uint32_t stored;
        const char* read;
    };
    for (const Case& c : {Case{"30.004", 3000, "30.00"}, Case{"30.009", 3000, "30.00"}, Case{"30.0096", 3001, "30.01"}}) {
        SCOPED_TRACE(c.text);
        Set(*injector, kParamColumnLength, c.text);
        EXPECT_EQ(injector->GetColumnLengthRaw(), c.stored);
        EXPECT_EQ(Get(*injector, kParamColumnLength), c.read);
    }
    // Not a number: the length stays.
    Set(*injector, kParamColumnLength, "nan");
    EXPECT_EQ(injector->GetColumnLengthRaw(), 3001u);
}

TEST_F(InjectorParamsTest, CapillaryColumnTypeMakesThePackedInPortSplitAndAPcEmptiesItsRegulators) {
    for (ParamSource source : {kPanel, kFirstPc}) {
        SCOPED_TRACE(source);
        CInPort* inPort = AddInPort(0, static_cast<uint8_t>(source));
        CInjector* injector = AddInjector(inPort);
        for (uint8_t slot = 0; slot < CRegulatorOwner::kSlotCount; ++slot) {
            inPort->SetRegulator(slot, AddRegulator(static_cast<uint8_t>(source), slot));
        }
        Set(*injector, kParamColumnType, ParamValue::Byte(1), source, 0, source);

        EXPECT_EQ(injector->GetColumnType(), 1);
        EXPECT_EQ(inPort->GetInPortType(), 1);
        for (uint8_t slot = 0; slot < CRegulatorOwner::kSlotCount; ++slot) {
            EXPECT_EQ(inPort->HasRegulator(slot), source == kPanel) << "slot " << int{slot};
        }
        const std::vector<ParamAddress> changes = Drain(1);
        EXPECT_EQ(CountOf(changes, {source, Uid(*inPort), kParamInPortType, 0}), 1u);
        EXPECT_GE(CountOf(changes, {source, Uid(*inPort), kParamColumnType, 0}), 1u);
        EXPECT_EQ(Get(*injector, kParamColumnType), "1");
    }
}

TEST_F(InjectorParamsTest, PackedColumnTypeEndsLeakControlAndMakesASplitInPortPacked) {
    CInPort* inPort = AddInPort(1);
    CInjector* injector = AddInjector(inPort, 1);
    inPort->SetLeaklessControl(1);

    Set(*injector, kParamColumnType, ParamValue::Byte(0));
    EXPECT_EQ(injector->GetColumnType(), 0);
    EXPECT_EQ(inPort->GetLeaklessControl(), 0u);
    EXPECT_EQ(inPort->GetInPortType(), 0);

    // An in-port fed by a tap keeps its type; its vaporizer link goes.
    CInPort* tapPort = AddInPort(4, 1);
    CInjector* other = AddInjector(tapPort);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    tapPort->SetVaporizer(vaporizer);
    Set(*other, kParamColumnType, ParamValue::Byte(7));
    EXPECT_EQ(other->GetColumnType(), 1);
    EXPECT_EQ(tapPort->GetInPortType(), 4);
    EXPECT_EQ(tapPort->GetVaporizer(), nullptr);
}

TEST_F(InjectorParamsTest, DivisionIsZeroWhileTheValveSplitsAndReadsFourDecimalsToAPc) {
    CInPort* inPort = AddInPort(1);
    CInjector* injector = AddInjector(inPort, 1);

    Set(*injector, kParamDivision, "12.5");
    EXPECT_EQ(Get(*injector, kParamDivision, kFirstPc), "12.5000");
    EXPECT_EQ(Get(*injector, kParamDivision, kPanel), "12.5");

    inPort->SetSplitMode(METHOD_SLOT_WORK, 2);
    Set(*injector, kParamDivision, "40");
    EXPECT_EQ(injector->GetDivision(METHOD_SLOT_WORK), 0.0f);
    EXPECT_EQ(Get(*injector, kParamDivision, kPanel), "0.0");
}

TEST_F(InjectorParamsTest, InPortLinkNamesAnInPortByItsVirtualNumber) {
    CInPort* present = AddInPort(0, 0);
    CInPort* other = AddInPort(0, 1);
    CInjector* injector = AddInjector(present);
    chrom.GetChannel(0).AddElement(injector);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    present->SetVaporizer(vaporizer);

    // No in-port numbered 9: nothing changes.
    Set(*injector, kParamInPort, ParamValue::Byte(9));
    EXPECT_EQ(injector->GetInPort(), present);

    // The present one again: kept, and its vaporizer joins the injector's channel again.
    Set(*injector, kParamInPort, ParamValue::Byte(0));
    EXPECT_EQ(injector->GetInPort(), present);
    EXPECT_TRUE(chrom.GetChannel(0).HasElement(vaporizer));
    EXPECT_EQ(Get(*injector, kParamInPort), "0");

    // Another one: the old vaporizer, now feeding no injector, leaves the channel.
    Set(*injector, kParamInPort, ParamValue::Byte(1));
    EXPECT_EQ(injector->GetInPort(), other);
    EXPECT_FALSE(chrom.GetChannel(0).HasElement(vaporizer));
    EXPECT_EQ(Get(*injector, kParamInPort), "1");
}

TEST_F(InjectorParamsTest, InPortLinkBringsTheOtherInjectorsOfTheInPortIntoTheChannel) {
    CInPort* shared = AddInPort(0, 1);
    CInjector* follower = AddInjector(shared);
    // An injector without an in-port yet simply takes the one named.
    CInjector* injector = AddInjector(nullptr);
    chrom.GetChannel(0).AddElement(injector);
    Drain(1);

    Set(*injector, kParamInPort, ParamValue::Byte(1));
    EXPECT_EQ(injector->GetInPort(), shared);
    EXPECT_TRUE(chrom.GetChannel(0).HasElement(follower));
    EXPECT_EQ(CountOf(Drain(1), {0, Uid(*follower), kParamChannel, 0}), 1u);
}

TEST_F(InjectorParamsTest, CompensationChoosesAFlameDetectorOfTheChannelByPlace) {
    CInjector* injector = AddInjector(AddInPort(0));
    // Before it belongs to a channel, nothing is chosen.
    Set(*injector, kParamCompensation, ParamValue::Byte(1));
    EXPECT_EQ(injector->GetCompensation(), 0u);

    CChannel& channel = chrom.GetChannel(0);
    channel.AddElement(injector);
    const uint32_t boards[] = {0xF1, 0xF2};
    for (uint32_t board : boards) {
        auto* detector = Make<CDetector>(TYPE_DET, DET_FID);
        detector->SetUniqueNumber(board);
        detector->SetName(board == 0xF1 ? "FID-1" : "FID-2");
        chrom.AddDetector(detector);
        if (!channel.HasElement(detector)) {
            channel.AddElement(detector);
        }
    }

    Set(*injector, kParamCompensation, ParamValue::Byte(2));
    EXPECT_EQ(injector->GetCompensation(), 0xF2u);
    EXPECT_EQ(Get(*injector, kParamCompensation), "2");
    // Past the channel's flame detectors: kept as it was.
    Set(*injector, kParamCompensation, ParamValue::Byte(3));
    EXPECT_EQ(injector->GetCompensation(), 0xF2u);
    Set(*injector, kParamCompensation, ParamValue::Byte(0));
    EXPECT_EQ(injector->GetCompensation(), 0u);
    EXPECT_EQ(Get(*injector, kParamCompensation), "0");

    EXPECT_EQ(Get(*injector, kParamCompensationChoice, kPanel, 2), "FID-2");
    EXPECT_EQ(Get(*injector, kParamCompensationChoice, kPanel, 3), "0");
}

TEST_F(InjectorParamsTest, SecondRegulatorByNumberFitsTheGasBoardGenerationAndHoldsItsSplitLine) {
    CInPort* inPort = AddInPort(1);
    CInjector* injector = AddInjector(inPort, 1);
    CRegulator* oldBoard = AddRegulator(1, 2);
    CRegulator* newBoard = AddRegulator(2, 3);
    newBoard->SetFuncRegulator();
    panel.SetFuncRegulatorPresent();

    // An old board's regulator while the new boards are there and in use: refused.
    Set(*injector, kParamRegulatorSecondNumber, "258");  // board 1, channel 2
    EXPECT_EQ(inPort->GetRegulator(1), nullptr);

    Set(*injector, kParamRegulatorSecondNumber, "515");  // board 2, channel 3
    EXPECT_EQ(inPort->GetRegulator(1), newBoard);
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        EXPECT_EQ(newBoard->GetMode(slot, 0), 3) << "slot " << int{slot};
    }
    EXPECT_EQ(Get(*injector, kParamRegulatorSecondNumber), "515");

    // Naming no regulator empties the slot.
    Set(*injector, kParamRegulatorSecondNumber, "1");
    EXPECT_EQ(inPort->GetRegulator(1), nullptr);
    EXPECT_EQ(Get(*injector, kParamRegulatorSecondNumber), "0");
    (void)oldBoard;
}

TEST_F(InjectorParamsTest, RegulatorByNumberWithoutAnInPortLeavesTheRegulatorWhereItIs) {
    CInjector* injector = AddInjector(nullptr);
    CInPort* elsewhere = AddInPort(0);
    CRegulator* regulator = AddRegulator(0, 4);
    elsewhere->SetRegulator(1, regulator);

    Set(*injector, kParamRegulatorSecondNumber, "4");
    EXPECT_EQ(elsewhere->GetRegulator(1), regulator);
    EXPECT_EQ(Get(*injector, kParamRegulatorSecondNumber), "0");
}

TEST_F(InjectorParamsTest, NameIsStoredWithoutControlBytesAndAnOverlongOneReadsZero) {
    CInjector* injector = AddInjector(AddInPort(0));
    Set(*injector, kParamName, "Inlet\r\n[A]\t1");
    EXPECT_EQ(Get(*injector, kParamName), "Inlet  [A] 1");

    Set(*injector, kParamName, std::string(50, 'n').c_str());
    EXPECT_EQ(injector->GetInjectorName().size(), 50u);
    EXPECT_EQ(Get(*injector, kParamName), "0");
}

TEST_F(InjectorParamsTest, InjectorCreatedAsTheFrontPanelDoesReadsBackItsColumnAndCarrier) {
    CInjector* injector = panel.CreateVirtualInjector();
    ASSERT_NE(injector, nullptr);
    ASSERT_NE(injector->GetInPort(), nullptr);
    CRegulator* carrier = AddRegulator(0, 0);
    injector->GetInPort()->SetRegulator(0, carrier);

    Set(*injector, kParamColumnLength, "25", kFirstPc, 0, kFirstPc);
    Set(*injector, 255, "0.25", kFirstPc, 0, kFirstPc);      // "ColumnDiametr="
    Set(*injector, 263, "120.5", kFirstPc, 0, kFirstPc);     // "PressureInOut="
    Set(*injector, 262, ParamValue::Byte(9), kFirstPc, 0, kFirstPc);  // "ColumnOut=", at most 4
    Set(*injector, 273, ParamValue::Byte(3), kFirstPc, 0, kFirstPc);  // "HeliumEconomy=", out of range is off
    EXPECT_EQ(Get(*injector, kParamColumnLength, kFirstPc), "25.00");
    EXPECT_EQ(Get(*injector, 255, kFirstPc), "0.25");
    EXPECT_EQ(Get(*injector, 263, kFirstPc), "120.500");
    EXPECT_EQ(Get(*injector, 262, kFirstPc), "4");
    EXPECT_EQ(Get(*injector, 273, kFirstPc), "0");
    EXPECT_EQ(Get(*injector, kParamInPort, kFirstPc), std::to_string(injector->GetInPort()->GetVirtualNumber()));
    EXPECT_EQ(Get(*injector, 169, kFirstPc), std::to_string(carrier->GetGasChannel(0).GetEqualNumber() + 1));
    EXPECT_EQ(Get(*injector, 170, kFirstPc), "0");  // "GCB=": no second line
    // Outside the injector's numbers a get answers "0" even where a row of another kind would.
    EXPECT_EQ(Get(*injector, 123, kFirstPc), "0");
}

// A capillary injector whose flow carrier (two units in every slot) and split line hang on one regulator.
class CapillaryInjectorTest : public InjectorParamsTest {
protected:
    void SetUp() override {
        InjectorParamsTest::SetUp();
        regulator = AddRegulator(0, 0, 2);
        inPort = AddInPort(1);
        inPort->SetRegulator(0, regulator);
        injector = AddInjector(inPort, 1);
        injector->SetColumnLength(30.0f);
        carrier = injector->GetGasChannel(INJ_GAS_CARRIER);
        split = injector->GetGasChannel(INJ_GAS_SECOND);
        carrier->SetKind(1);
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            carrier->SetMode(slot, 2);
            SetProgram(*carrier, slot, {{2.0f, 0, 0.0f}});
            SetProgram(*split, slot, {{-1.0f, 0, 0.0f}});
            injector->SetDivision(slot, 10.0f);
        }
    }

    CRegulator* regulator = nullptr;
    CInPort* inPort = nullptr;
    CInjector* injector = nullptr;
    CGasChannel* carrier = nullptr;
    CGasChannel* split = nullptr;
};

TEST_F(CapillaryInjectorTest, GasTypeRecomputesEverySlotAndTellsEachPcOfItsOwnCarrierCopy) {
    Set(*injector, kParamGasType, ParamValue::Byte(9));
    EXPECT_EQ(injector->GetGasType(), 4);

    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        EXPECT_NEAR(split->GetProgramPoint(slot, 0).GetValue(), 20.0f, 0.01f) << "slot " << int{slot};
    }
    for (uint8_t source = 1; source <= 3; ++source) {
        SCOPED_TRACE(int{source});
        const std::vector<ParamAddress> changes = Drain(source);
        EXPECT_EQ(CountOfParam(changes, Uid(*carrier), kParamIsoPress), 1u);
        EXPECT_EQ(CountOf(changes, {source, Uid(*carrier), kParamIsoPress, 0}), 1u);
    }
}

TEST_F(CapillaryInjectorTest, ColumnLengthDerivesTheDeadTimeAndPackedColumnsFollowNothing) {
    carrier->SetMode(METHOD_SLOT_WORK, 1);  // linear speed, cm/s
    SetProgram(*carrier, METHOD_SLOT_WORK, {{20.0f, 0, 0.0f}});
    Set(*injector, kParamColumnLength, "60");
    EXPECT_EQ(Get(*injector, kParamDeadTime), "5.00");  // 60 m at 20 cm/s

    // A packed column: no follow-up, no notices of the carrier.
    injector->SetColumnType(0);
    Drain(1);
    Set(*injector, kParamColumnLength, "30");
    EXPECT_EQ(CountOfParam(Drain(1), Uid(*carrier), kParamIsoPress), 0u);
    EXPECT_EQ(Get(*injector, kParamDeadTime), "5.00");
}

TEST_F(CapillaryInjectorTest, SplitModeOfTheInPortDecidesWhetherTheDivisionIsKept) {
    Set(*inPort, kParamSplitMode, ParamValue::Byte(2), kFirstPc, 0, kFirstPc);
    Set(*injector, kParamDivision, "15", kFirstPc, 0, kFirstPc);
    EXPECT_EQ(injector->GetDivision(METHOD_SLOT_COMP1), 0.0f);
    Set(*injector, kParamDivision, "15", kPanel);
    EXPECT_EQ(injector->GetDivision(METHOD_SLOT_WORK), 15.0f);
    EXPECT_NEAR(split->GetProgramPoint(METHOD_SLOT_WORK, 0).GetValue(), 30.0f, 0.01f);
}

}  // namespace
