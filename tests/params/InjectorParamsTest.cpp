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

// Named, not anonymous: the unity build joins the test sources, whose helpers share names.
namespace injector_params_test {

using inlet_rig::InletParamsTest;
using inlet_rig::kFirstPc;
using inlet_rig::kPanel;
using inlet_rig::Point;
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
    panel.Status().SetFuncRegulatorPresent();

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

// Every row whose change alters the column recomputes the split line of all six slots from the carrier and
// tells each PC of its own carrier copy; the gas type and the length also derive the dead time again. The
// in-port's gas type is the same carrier's.
TEST_F(CapillaryInjectorTest, ColumnRowsRunTheCarrierFollowUpWithOrWithoutTheDeadTime) {
    struct Case {
        bool onInPort;
        uint32_t param;
        ParamValue value;
        bool deadTime;
    };
    const Case cases[] = {
        {false, kParamGasType, ParamValue::Byte(2), true},
        {false, kParamColumnLength, ParamValue::Text("60"), true},
        {false, 255, ParamValue::Text("0.32"), false},  // "ColumnDiametr="
        {false, 262, ParamValue::Byte(1), false},       // "ColumnOut="
        {false, 263, ParamValue::Text("50"), false},    // "PressureInOut="
        {false, 273, ParamValue::Byte(1), false},       // "HeliumEconomy="
        {true, kParamGasType, ParamValue::Byte(3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.param << (c.onInPort ? " on the in-port" : ""));
        // The working slot gives linear speed, so a dead time can be derived from it.
        carrier->SetMode(METHOD_SLOT_WORK, 1);
        SetProgram(*carrier, METHOD_SLOT_WORK, {{20.0f, 0, 0.0f}});
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            SetProgram(*split, slot, {{-1.0f, 0, 0.0f}});
        }
        injector->SetDeadTime(9.99f);
        for (uint8_t source = 1; source <= 3; ++source) {
            Drain(source);
        }

        Set(c.onInPort ? static_cast<const CElement&>(*inPort) : *injector, c.param, c.value);

        for (uint8_t slot = 1; slot < kMethodSlotCount; ++slot) {
            EXPECT_NEAR(split->GetProgramPoint(slot, 0).GetValue(), 20.0f, 0.01f) << "slot " << int{slot};
        }
        const float expected = c.deadTime ? injector->GetColumnLength() / 20.0f * 5.0f / 3.0f : 9.99f;
        EXPECT_NEAR(injector->GetDeadTime(), expected, 0.006f);
        for (uint8_t source = 1; source <= 3; ++source) {
            SCOPED_TRACE(int{source});
            const std::vector<ParamAddress> changes = Drain(source);
            EXPECT_EQ(CountOfParam(changes, Uid(*carrier), kParamIsoPress), 1u);
            EXPECT_EQ(CountOf(changes, {source, Uid(*carrier), kParamIsoPress, 0}), 1u);
        }
    }
}

// The carrier's programme rows write the carrier; a first value on a capillary column sets the split line
// from the division, and every write derives the dead time again. Only the quantity the slot's programme
// gives is written, the rest read as conversions.
TEST_F(CapillaryInjectorTest, CarrierProgrammeRowsPassToTheCarrierAndSetTheSplitLine) {
    struct Case {
        uint32_t param;
        uint32_t sub;
        const char* text;
        Point carrierPoint;
        float splitValue;
    };
    const Case cases[] = {
        {469, 0, "3", {3.0f, 0, 0.0f}, 30.0f},     // "IsoBar~" first value
        {492, 0, "4", {4.0f, 0, 0.0f}, 40.0f},     // "IsoFlow~": the slot gives flow
        {490, 0, "5", {2.0f, 0, 0.0f}, 20.0f},     // "IsoPress~": not what the slot gives, still recomputed
        {469, 2, "1.5", {2.0f, 0, 1.5f}, -1.0f},   // a rate leaves the split line alone
        {492, 1, "0.5", {2.0f, 3000, 0.0f}, -1.0f},  // a time too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.param << " sub " << c.sub);
        SetProgram(*carrier, METHOD_SLOT_WORK, {{2.0f, 0, 0.0f}});
        SetProgram(*split, METHOD_SLOT_WORK, {{-1.0f, 0, 0.0f}});
        Set(*injector, c.param, c.text, kPanel, c.sub);
        EXPECT_EQ(Program(*carrier, METHOD_SLOT_WORK), std::vector<Point>{c.carrierPoint});
        EXPECT_NEAR(split->GetProgramPoint(METHOD_SLOT_WORK, 0).GetValue(), c.splitValue, 0.01f);
    }
    Set(*injector, 469, "3");
    EXPECT_EQ(Get(*injector, 469), "3.0");
    EXPECT_EQ(Get(*injector, 492, kPanel), "3.0");
    EXPECT_EQ(Get(*injector, 469, kPanel, 1), "0.5");  // the time written above, in minutes

    // A speed programme derives the dead time: 30 m at 25 cm/s.
    carrier->SetMode(METHOD_SLOT_WORK, 1);
    Set(*injector, 491, "25");  // "IsoSpeed~"
    EXPECT_EQ(Get(*injector, kParamDeadTime), "2.00");

    // A packed column keeps its split line.
    injector->SetColumnType(0);
    SetProgram(*split, METHOD_SLOT_WORK, {{-1.0f, 0, 0.0f}});
    Set(*injector, 469, "7");
    EXPECT_FLOAT_EQ(carrier->GetProgramPoint(METHOD_SLOT_WORK, 0).GetValue(), 7.0f);
    EXPECT_FLOAT_EQ(split->GetProgramPoint(METHOD_SLOT_WORK, 0).GetValue(), -1.0f);
}

// The split line's first value gives the division back on a capillary column, even where the split line's own
// rows would not (the injector outside a channel); a packed column keeps its division then.
TEST_F(CapillaryInjectorTest, SplitLineFirstValueGivesTheDivisionBack) {
    chrom.GetChannel(0).RemoveElement(injector);
    ASSERT_EQ(chrom.GetChannelByElement(Uid(*injector)), nullptr);

    Set(*injector, 470, "30");  // "IsoBarSecond~"
    EXPECT_FLOAT_EQ(split->GetProgramPoint(METHOD_SLOT_WORK, 0).GetValue(), 30.0f);
    EXPECT_NEAR(injector->GetDivision(METHOD_SLOT_WORK), 15.0f, 0.001f);
    EXPECT_EQ(Get(*injector, 470), "30.0");

    // Its rate, or any value on a packed column, leaves the division.
    Set(*injector, 470, "2", kPanel, 2);
    EXPECT_FLOAT_EQ(split->GetProgramPoint(METHOD_SLOT_WORK, 0).GetRate(), 2.0f);
    EXPECT_NEAR(injector->GetDivision(METHOD_SLOT_WORK), 15.0f, 0.001f);
    injector->SetColumnType(0);
    Set(*injector, 470, "50");
    EXPECT_FLOAT_EQ(split->GetProgramPoint(METHOD_SLOT_WORK, 0).GetValue(), 50.0f);
    EXPECT_NEAR(injector->GetDivision(METHOD_SLOT_WORK), 15.0f, 0.001f);
}

// "Mode~" is the carrier regulator's: it holds for the capillary injectors it carries for, in the slot of the
// caller.
TEST_F(CapillaryInjectorTest, ModePassesToTheCarrierRegulator) {
    Set(*injector, 472, ParamValue::Byte(1), kFirstPc, 0, kFirstPc);
    EXPECT_EQ(regulator->GetMode(METHOD_SLOT_COMP1, 0), 1);
    EXPECT_EQ(regulator->GetMode(METHOD_SLOT_WORK, 0), 2);
    EXPECT_EQ(Get(*injector, 472, kFirstPc, 0, kFirstPc), "1");
    EXPECT_EQ(Get(*injector, 472, kPanel), "2");

    injector->SetColumnType(0);
    Set(*injector, 472, ParamValue::Byte(0));
    EXPECT_EQ(regulator->GetMode(METHOD_SLOT_WORK, 0), 2);

    inPort->ClearRegulator(0);
    Set(*injector, 472, ParamValue::Byte(0));
    EXPECT_EQ(Get(*injector, 472), "0");
    EXPECT_EQ(regulator->GetMode(METHOD_SLOT_WORK, 0), 2);
}

// An injector created as the front panel does, with the carrier programme the unit's test method writes,
// shows that programme through its rows; a PC writes its own copy through them.
TEST_F(InjectorParamsTest, FrontPanelInjectorReadsItsCarrierProgrammeThroughItsRows) {
    CInjector* injector = panel.CreateVirtualInjector();
    ASSERT_NE(injector, nullptr);
    ASSERT_NE(injector->GetInPort(), nullptr);
    CRegulator* regulator = AddRegulator(0, 0);
    injector->GetInPort()->SetRegulator(0, regulator);
    CGasChannel& carrier = regulator->GetGasChannel(0);
    for (uint8_t slot : {uint8_t{METHOD_SLOT_WORK}, uint8_t{METHOD_SLOT_COMP1}}) {
        SetProgram(carrier, slot, {{100.0f, 1000, 60.0f}, {120.0f, 2000, 0.0f}});
    }

    struct Read {
        uint32_t param;
        uint32_t sub;
        ParamSource source;
        const char* text;
    };
    const Read reads[] = {
        {466, 0, kPanel, "2"},             // "CountIsoBar~"
        {469, 0, kPanel, "100.0"},         // "IsoBar~": value, time in minutes, rate of each step
        {469, 1, kPanel, "0.166667"},
        {469, 2, kPanel, "60.0"},
        {469, 3, kPanel, "120.0"},
        {469, 4, kPanel, "0.333333"},
        {469, 0, kFirstPc, "100.0000"},
        {490, 3, kFirstPc, "120.0000"},    // "IsoPress~"
        {472, 0, kPanel, "3"},             // "Mode~": a line without flow control holds pressure only
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(testing::Message() << r.param << " sub " << r.sub << " source " << int{r.source});
        EXPECT_EQ(Get(*injector, r.param, r.source, r.sub, r.source), r.text);
    }

    Set(*injector, 469, "125", kFirstPc, 3, kFirstPc);
    EXPECT_EQ(Get(*injector, 469, kFirstPc, 3, kFirstPc), "125.0000");
    EXPECT_EQ(Get(*injector, 469, kPanel, 3), "120.0");
}

// The stage flows and step counts of the carrier and the split line are the gas channels' own rows, reached
// through the injector; with a one-channel regulator in each of the in-port's first two slots the split line
// is the second slot's.
TEST_F(InjectorParamsTest, GasRowsPassToTheCarrierOrTheSplitLine) {
    CInPort* inPort = AddInPort(0);
    inPort->SetRegulator(0, AddRegulator(0, 0));
    inPort->SetRegulator(1, AddRegulator(0, 1));
    CInjector* injector = AddInjector(inPort);
    CGasChannel* carrier = injector->GetGasChannel(INJ_GAS_CARRIER);
    CGasChannel* split = injector->GetGasChannel(INJ_GAS_SECOND);
    ASSERT_NE(split, nullptr);
    ASSERT_NE(split, carrier);
    SetProgram(*carrier, METHOD_SLOT_WORK, {{1.0f, 0, 0.0f}});
    SetProgram(*split, METHOD_SLOT_WORK, {{1.0f, 0, 0.0f}});

    using Field = float (*)(const CGasChannel&);
    const Field cooling = [](const CGasChannel& g) { return g.GetCoolingGas(); };
    const Field economy = [](const CGasChannel& g) { return g.GetEconomyGas(); };
    const Field steps = [](const CGasChannel& g) {
        return static_cast<float>(g.GetProgramPointCount(METHOD_SLOT_WORK));
    };
    struct Case {
        uint32_t param;
        const char* text;
        bool onSplit;
        Field field;
        float stored;
        const char* read;
    };
    const Case cases[] = {
        {457, "12.5", false, cooling, 12.5f, "12.5"},  // "CoolingGas="
        {474, "7.5", false, economy, 7.5f, "7.5"},     // "EconomyGas="
        {466, "3", false, steps, 3.0f, "3"},           // "CountIsoBar~"
        {458, "4.5", true, cooling, 4.5f, "4.5"},      // "CoolingGasSecond="
        {467, "2", true, steps, 2.0f, "2"},            // "CountIsoBarSecond~"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        const CGasChannel& other = c.onSplit ? *carrier : *split;
        const float otherBefore = c.field(other);
        Set(*injector, c.param, c.text);
        EXPECT_FLOAT_EQ(c.field(c.onSplit ? *split : *carrier), c.stored);
        EXPECT_FLOAT_EQ(c.field(other), otherBefore);
        EXPECT_EQ(Get(*injector, c.param), c.read);
    }

    // A two-channel regulator in the first slot gives the split line itself.
    CRegulator* pair = AddRegulator(0, 2, 2);
    inPort->SetRegulator(0, pair);
    Set(*injector, 458, "6.5");
    EXPECT_FLOAT_EQ(pair->GetGasChannel(1).GetCoolingGas(), 6.5f);
    EXPECT_FLOAT_EQ(split->GetCoolingGas(), 4.5f);

    // Without a line there is nothing to pass to: the rows change nothing and read "0".
    inPort->ClearRegulator(0);
    inPort->ClearRegulator(1);
    for (uint32_t param : {457u, 458u, 466u, 467u, 474u}) {
        SCOPED_TRACE(param);
        Set(*injector, param, "9");
        EXPECT_EQ(Get(*injector, param), "0");
    }
    EXPECT_FLOAT_EQ(carrier->GetCoolingGas(), 12.5f);
    EXPECT_FLOAT_EQ(pair->GetGasChannel(1).GetCoolingGas(), 6.5f);
}

}  // namespace injector_params_test
