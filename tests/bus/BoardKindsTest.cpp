// Every board kind through the operations all boards share: served and removed by the scheduler, started
// by the start-up, reached by its parameter class; a board of unknown kind is left alone by all of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShedulerRig.h"
#include "bus/Aux.h"
#include "bus/CreateDevice.h"
#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "bus/PowerModule.h"
#include "model/Tap.h"
#include "regulation/Regulator.h"

namespace {

class BoardKindsRig : public shedrig::ShedulerRig {
public:
    void AddRegulator(uint32_t boardUnique) {
        auto* reg = new CRegulator();
        reg->SetType(TYPE_REG);
        reg->SetUniqueNumber(boardUnique);
        chrom.AddRegulator(reg);
    }
    void AddTap(uint32_t boardUnique) {
        auto* tap = new CTap();
        tap->SetBoardUniqueNumber(boardUnique);
        chrom.AddTap(tap);
    }
    // Every element of the model that no board of the test carries, which no removal may touch.
    void AddForeignElements() {
        AddRegulator(0x999);
        AddTap(0x999);
    }
    bool ForeignElementsKept() {
        bool regulator = false;
        for (uint16_t i = 0; i < chrom.GetRegulatorsCount(); ++i) {
            regulator = regulator || chrom.GetRegulator(i)->GetUniqueNumber() == 0x999;
        }
        bool tap = false;
        for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
            tap = tap || chrom.GetTap(i)->GetBoardUniqueNumber() == 0x999;
        }
        return regulator && tap;
    }
};

// A board of one kind with elements of its own, about to be given up after its failed reads.
struct BuiltBoard {
    CDevice* board;
    uint16_t lostNumber;
};

struct KindCase {
    const char* label;
    BuiltBoard (*build)(BoardKindsRig& rig);
    DevNameKey lostKey;
    const char* consoleLine;
    size_t removedElements;
    // How often the removal shows the model on the console.
    size_t modelShown;
    // Whether the kind's own elements are gone from the model.
    bool (*elementsGone)(BoardKindsRig& rig);
};

void FailTenReads(CDevice& board) {
    for (int i = 0; i < 10; ++i) {
        board.IncReadErrors();
    }
}

// Polled in every cycle; the read of the pass fails as its board is gone from the bus.
BuiltBoard Amplifier(BoardKindsRig& rig) {
    CAmplifier& amp = rig.AddAmplifier(0x101, 1, 4);
    FailTenReads(amp);
    rig.bus.Unplug(0x101);
    return {&amp, rig.Detector(amp).GetCompNumber()};
}

// The power, gas and auxiliary boards below are not served in cycle 0; their count is already past the limit.
BuiltBoard PowerModule(BoardKindsRig& rig) {
    auto& power = rig.Add<CPowerModule>(0x201, 2, kBoardPowerModule, &rig.hub);
    power.SetEqualNumber(1);
    rig.AddTap(0x201);
    FailTenReads(power);
    power.IncReadErrors();
    return {&power, 2};
}

BuiltBoard GasModule(BoardKindsRig& rig) {
    auto& module = rig.Add<CGasModule>(0x301, 4, kBoardGasModule, rig.hub);
    module.SetEqualNumber(2);
    module.SetBoardNumber(1);
    rig.AddRegulator(0x301);
    rig.AddRegulator(0x301);
    FailTenReads(module);
    module.IncReadErrors();
    return {&module, 3};
}

// Lost under its position on the board, not its EqualNumber.
BuiltBoard FuncRegulator(BoardKindsRig& rig) {
    auto& regulator = rig.Add<CFuncRegulator>(0x401, 6, kBoardFuncRegulator, rig.hub);
    regulator.SetEqualNumber(0);
    regulator.SetBoardNumber(1);
    regulator.SetPosition(2);
    rig.AddRegulator(0x401);
    FailTenReads(regulator);
    regulator.IncReadErrors();
    return {&regulator, 3};
}

BuiltBoard Aux(BoardKindsRig& rig) {
    auto& aux = rig.Add<CAux>(0x801, 9, kBoardAux, &rig.hub);
    aux.SetEqualNumber(0);
    rig.chrom.SetAuxPresent(1);
    FailTenReads(aux);
    aux.IncReadErrors();
    return {&aux, 1};
}

bool OnlyForeignRegulatorLeft(BoardKindsRig& rig) {
    return rig.chrom.GetRegulatorsCount() == 1 && rig.chrom.GetRegulator(0)->GetUniqueNumber() == 0x999;
}

// clang-format off
const KindCase kKindCases[] = {
    {"Amplifier",     Amplifier,     {TYPE_DET, DET_FID}, "RemoveDevice\n",        1, 0,
     [](BoardKindsRig& rig) { return rig.chrom.GetDetectorsCount() == 0; }},
    {"PowerModule",   PowerModule,   {TYPE_PM, 0},        "RemoveDevice i_PM\n",   1, 2,
     [](BoardKindsRig& rig) { return rig.chrom.GetTapsCount() == 1 && rig.chrom.GetTap(0)->GetBoardUniqueNumber() == 0x999; }},
    {"GasModule",     GasModule,     {TYPE_GM, 0},        "RemoveDevice i_GM\n",   2, 0, OnlyForeignRegulatorLeft},
    {"FuncRegulator", FuncRegulator, {TYPE_FR, 0},        "RemoveDevice i_FR\n",   1, 0, OnlyForeignRegulatorLeft},
    {"Aux",           Aux,           {TYPE_AUX, 0},       "RemoveDevice i_Aux\n",  0, 0,
     [](BoardKindsRig& rig) { return rig.chrom.IsAuxPresent() == 0; }},
};
// clang-format on

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class BoardKindRemovalTest : public ::testing::TestWithParam<KindCase>, public BoardKindsRig {};

class BoardKindsTest : public ::testing::Test, public BoardKindsRig {};

}  // namespace

// A board whose reads kept failing leaves in its pass with its own elements, under its own lost entry.
TEST_P(BoardKindRemovalTest, ABoardGivenUpTakesItsElementsAndLeavesItsLostEntry) {
    const KindCase& row = GetParam();
    devNames.Add("LOST", row.lostKey);
    AddForeignElements();
    const BuiltBoard built = row.build(*this);
    sheduler.Prepare();
    ASSERT_EQ(sheduler.GetCycle(), 0);
    Pass();
    EXPECT_TRUE(devices.empty());
    EXPECT_TRUE(row.elementsGone(*this));
    EXPECT_TRUE(ForeignElementsKept());
    EXPECT_EQ(removeList.Size(), row.removedElements + 1);
    ASSERT_EQ(panel.Records().GetLostElementsCount(), 1);
    EXPECT_EQ(panel.Records().GetLostElement(0).Name, "LOST");
    EXPECT_EQ(panel.Records().GetLostElement(0).Number, built.lostNumber);
    EXPECT_EQ(panel.Records().GetLostElement(0).Origin, 1);
    EXPECT_NE(console.Text().find(row.consoleLine), std::string::npos);
    EXPECT_EQ(Occurrences(console.Text(), "\nTAPS: "), row.modelShown);
    bool lost = false;
    for (const MessageRecord& event : bustest::DrainEvents(events)) {
        lost = lost || (event.source == CBusSheduler::kLostSource && event.code == CBusSheduler::kEventLost);
    }
    EXPECT_TRUE(lost);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, BoardKindRemovalTest, ::testing::ValuesIn(kKindCases),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.label); });

TEST_F(BoardKindsTest, ABoardOfUnknownKindIsNeitherServedNorGivenUp) {
    auto unknown = std::make_unique<CDevice>();
    unknown->SetType(kBoardUnknown);
    unknown->SetAddress(5);
    FailTenReads(*unknown);
    unknown->IncReadErrors();
    CDevice& board = *unknown;
    devices.push_back(std::move(unknown));
    chrom.SetAuxPresent(1);
    AddForeignElements();
    board.Start();
    sheduler.Prepare();
    for (int p = 0; p < 10; ++p) {
        for (uint8_t address : Pass()) {
            EXPECT_NE(address, 5);
        }
    }
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(panel.Records().GetLostElementsCount(), 0);
    // Taken away on purpose, it goes alone.
    sheduler.RemoveDevice(board, 0);
    EXPECT_TRUE(devices.empty());
    EXPECT_EQ(removeList.Size(), 1u);
    EXPECT_TRUE(ForeignElementsKept());
    EXPECT_EQ(chrom.IsAuxPresent(), 1);
}

// The kinds start group by group whatever the order of the list, and a board of unknown kind not at all.
TEST_F(BoardKindsTest, StartDevicesStartsTheKindsGroupByGroup) {
    struct Board {
        uint32_t unique;
        uint8_t address;
        uint16_t kind;
    };
    const Board boards[] = {
        {0x801, 9, kBoardAux},  {0x101, 1, kBoardAmplifier},      {0x501, 20, kBoardUnknown},
        {0x201, 2, kBoardPowerModule}, {0x301, 4, kBoardGasModule}, {0x401, 6, kBoardFuncRegulator},
    };
    for (const Board& b : boards) {
        bustest::AddBoard(bus, b.unique, b.address, static_cast<uint8_t>(b.kind));
        switch (b.kind) {
            case kBoardAux:
                Add<CAux>(b.unique, b.address, b.kind, &hub);
                break;
            case kBoardAmplifier:
                Add<CAmplifier>(b.unique, b.address, b.kind, &hub);
                break;
            case kBoardPowerModule:
                Add<CPowerModule>(b.unique, b.address, b.kind, &hub);
                break;
            case kBoardGasModule:
                Add<CGasModule>(b.unique, b.address, b.kind, hub);
                break;
            case kBoardFuncRegulator:
                Add<CFuncRegulator>(b.unique, b.address, b.kind, hub);
                break;
            default: {
                auto plain = std::make_unique<CDevice>();
                plain->SetType(b.kind);
                plain->SetAddress(b.address);
                devices.push_back(std::move(plain));
            }
        }
    }
    bus.ClearRequestLog();
    console.Clear();
    StartDevices(devices);

    std::vector<uint8_t> order;
    for (const platform::sim::SimBusRequest& request : bus.RequestLog()) {
        if (order.empty() || order.back() != request.address) {
            order.push_back(request.address);
        }
    }
    EXPECT_EQ(order, (std::vector<uint8_t>{6, 4, 2, 1, 9}));
    const std::string text = console.Text();
    size_t at = 0;
    for (const char* line : {"___main: RUN FuncRegulator\n", "___main: RUN GasModule\n", "___main: RUN PowerModule\n",
                             "___main: RUN Amps\n"}) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
    EXPECT_EQ(chrom.GetDetectorsCount(), 1);
    EXPECT_EQ(chrom.IsAuxPresent(), 1);
}

TEST(BoardKindsTableTest, ParamClassOfEveryKindAndBack) {
    struct Row {
        uint16_t kind;
        uint32_t addrClass;
    };
    const Row rows[] = {
        {kBoardAmplifier, TYPE_AMP}, {kBoardAmplifier5, TYPE_AMP}, {kBoardAmplifier6, TYPE_AMP},
        {kBoardPowerModule, TYPE_PM}, {kBoardGasModule, TYPE_GM},  {kBoardFuncRegulator, TYPE_FR},
        {kBoardAux, TYPE_AUX},        {7, 0},                      {kBoardUnknown, 0},
    };
    for (const Row& row : rows) {
        CDevice board;
        board.SetType(row.kind);
        EXPECT_EQ(board.GetParamClass(), row.addrClass) << row.kind;
        EXPECT_EQ(BoardParamClass(row.kind), row.addrClass) << row.kind;
    }
    // A class reaches the first kind of its own; the amplifier class the plain amplifier.
    const Row back[] = {
        {kBoardAmplifier, TYPE_AMP}, {kBoardPowerModule, TYPE_PM}, {kBoardGasModule, TYPE_GM},
        {kBoardFuncRegulator, TYPE_FR}, {kBoardAux, TYPE_AUX}, {kBoardUnknown, 16}, {kBoardUnknown, 0},
    };
    for (const Row& row : back) {
        EXPECT_EQ(BoardKindOfParamClass(row.addrClass), row.kind) << row.addrClass;
    }
}
