// Method values the panel makes follow others: column temperature limits, prelaunch switches and the
// functional regulator's mode of an injector.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <vector>

#include "bus/Adapter.h"
#include "bus/FuncRegulator.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/ModelRig.h"
#include "model/Vaporizer.h"
#include "platform/BusDevice.h"
#include "platform/Mutex.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

using model_rig::Make;

// Tests three panel rules over a one-channel chromatograph built by the fixture.
// LimitSingleThermTemps clamps the column programme steps in one slot to the coolest heated
// detector or vaporizer. SyncChannelPrelaunch copies prelaunch switches from programmes onto
// columns and injector gas channels. ApplyInjectorColumnType sets a functional regulator board's
// pressure mode and a gas channel's kind from an injector's column type. The helpers add elements
// to chrom, and the tests index them as channel 0, while Board adds boards to the device list the
// panel reads. Queued drains the change queues after each action, so a test sees only the records
// that action produced.
class PanelMethodRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The model and device list must be wired before any element is added, and a channel count
        // of 1 makes channel 0 exist for the helpers that add elements to it.
        panel.Wiring().chrom = &chrom;
        panel.Wiring().deviceList = &boards;
        panel.SetChannelCount(1);
    }

    // A thermostat whose programme in `slot` has these steps.
    CThermostat& Heater(uint8_t slot, std::initializer_list<float> steps) {
        // Each call builds a new thermostat, so two calls with equal steps give two distinct
        // heaters; the prelaunch test relies on this to get one heater switched on and one
        // switched off.
        auto* heater = new CThermostat();
        chrom.AddThermostat(heater);
        SetSteps(*heater, slot, steps);
        return *heater;
    }
    static void SetSteps(CThermostat& heater, uint8_t slot, std::initializer_list<float> steps) {
        // The slot is sized first so that FindIsoTherm can reach indexes 0 to size-1, which are
        // then written in the order given.
        heater.SetIsoThermsCount(slot, static_cast<uint16_t>(steps.size()));
        uint16_t j = 0;
        for (float value : steps) {
            heater.FindIsoTherm(slot, j++)->SetValue(value);
        }
    }
    // Reads a slot's steps back in order so whole programmes can be compared; an empty slot gives
    // an empty vector.
    static std::vector<float> Steps(const CThermostat& heater, uint8_t slot) {
        std::vector<float> out;
        for (uint16_t j = 0; j < heater.GetIsoThermsCount(slot); ++j) {
            out.push_back(heater.GetIsoTherm(slot, j).GetValue());
        }
        return out;
    }
    // A detector in channel 0 heated to `first` in slot 0 (none: no thermostat).
    void Detector(std::optional<float> first) {
        CDetector* detector = CreateDetector(0).release();
        chrom.AddDetector(detector);
        // With no value the detector gets no thermostat, which is the case that must set no
        // temperature limit.
        if (first) {
            detector->SetThermostat(&Heater(0, {*first}));
        }
    }
    void Vaporizer(float first) {
        CVaporizer* vaporizer = Make<CVaporizer>(TYPE_VAP);
        chrom.AddVaporizer(vaporizer);
        chrom.GetChannel(0).AddElement(vaporizer);
        vaporizer->SetThermostat(&Heater(0, {first}));
    }
    CSingleTherm& Single(uint16_t subType, CThermostat* heater) {
        CSingleTherm* single = Make<CSingleTherm>(TYPE_ST, subType);
        chrom.AddSingleTherm(single);
        // The check keeps a single therm from being listed twice in channel 0 when it is already
        // there.
        if (!chrom.GetChannel(0).HasElement(single)) {
            chrom.GetChannel(0).AddElement(single);
        }
        single->SetThermostat(heater);
        return *single;
    }
    CRegulator& Regulator(uint8_t channelCount, uint32_t boardUnique) {
        auto* regulator = new CRegulator();
        regulator->SetChannelCount(channelCount);
        regulator->SetUniqueNumber(boardUnique);
        chrom.AddRegulator(regulator);
        // Every gas channel of every regulator gets the next number counting up from 700, so gas
        // channels stay distinct across regulators and a queued record can be matched to one of
        // them.
        for (uint8_t c = 0; c < CBasePress::kGasChannelCount; ++c) {
            regulator->GetGasChannel(c).SetUniqueNumber(nextGasUnique++);
        }
        return *regulator;
    }
    // An injector in channel 0 fed through an in-port whose regulator slots hold these regulators.
    CInjector& Injector(uint16_t columnType, std::initializer_list<CRegulator*> slots) {
        CInPort* inPort = Make<CInPort>(TYPE_INPORT);
        chrom.AddInPort(inPort);
        uint8_t slot = 0;
        // Slots are filled from 0 in list order, and a nullptr leaves its slot empty; for example,
        // {&first, nullptr, &third} puts third in slot 2.
        for (CRegulator* regulator : slots) {
            inPort->SetRegulator(slot++, regulator);
        }
        CInjector* injector = Make<CInjector>(TYPE_INJ, columnType);
        chrom.AddInjector(injector);
        injector->SetInPort(inPort);
        return *injector;
    }
    CFuncRegulator& Board(uint32_t boardUnique) {
        auto board = std::make_unique<CFuncRegulator>(bus, 0, busMutex, hub);
        board->SetType(kBoardFuncRegulator);
        board->SetBoardUniqueNumber(boardUnique);
        // The reference stays valid after the move, because moving a unique_ptr transfers
        // ownership without relocating the object.
        CFuncRegulator& ref = *board;
        boards.push_back(std::move(board));
        return ref;
    }
    // Every record queued for a PC connection; the three queues must agree.
    std::vector<ParamAddress> Queued() {
        std::vector<ParamAddress> out;
        // Source 1 is drained completely, while sources 2 and 3 are only compared by count and
        // then cleared, so their contents are not checked and the next call starts with all three
        // queues empty.
        while (panel.Connections().Changes().Count(1) > 0) {
            out.push_back(panel.Connections().Changes().Pop(1));
        }
        for (uint8_t source = 2; source <= 3; ++source) {
            EXPECT_EQ(panel.Connections().Changes().Count(source), out.size()) << static_cast<int>(source);
            panel.Connections().Changes().Clear(source);
        }
        return out;
    }

    platform::sim::CaptureConsole console;
    platform::AbsentBusDevice bus;
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    CAdapter hub;
    CChromatograph chrom;
    DeviceList boards;
    // Members are destroyed in reverse order, so the panel, which points at chrom and boards, goes
    // before them.
    CPanel panel;
    // Start of the gas channel numbering used by Regulator.
    uint32_t nextGasUnique = 700;
};

TEST_F(PanelMethodRulesTest, ColumnStepsStayAtOrBelowTheCoolestDetectorInTheirSlotOnly) {
    Detector(250.0f);
    Detector(300.0f);
    Detector(std::nullopt);  // a detector without a heater sets no limit
    CThermostat& column = Heater(0, {100.0f, 280.0f, 250.0f});
    SetSteps(column, 1, {100.0f, 280.0f, 250.0f});
    Single(1, &column).SetTempLessDet(1);
    CThermostat& free = Heater(0, {400.0f});
    Single(2, &free);  // neither flag: left alone

    // Only slot 0 is limited. The heated detectors give 250 and 300, so the limit is 250: the step
    // of 280 becomes 250, and the steps of 100 and 250 stay as they are.
    panel.LimitSingleThermTemps(0);
    EXPECT_EQ(Steps(column, 0), (std::vector<float>{100.0f, 250.0f, 250.0f}));
    EXPECT_EQ(Steps(column, 1), (std::vector<float>{100.0f, 280.0f, 250.0f}));
    EXPECT_EQ(Steps(free, 0), (std::vector<float>{400.0f}));
    EXPECT_TRUE(Queued().empty());  // the caller notifies what it set

    // A slot index with no programme is ignored, and nothing changes.
    panel.LimitSingleThermTemps(6);  // no such slot
    EXPECT_EQ(Steps(column, 1), (std::vector<float>{100.0f, 280.0f, 250.0f}));
}

TEST_F(PanelMethodRulesTest, LimitsByTheFlagsThatAreSet) {
    struct Case {
        uint8_t lessDet;
        uint8_t lessVap;
        float want;
    };
    // Detectors at 300.0, vaporizers at 200.0, a step of 350.0.
    const Case cases[] = {{1, 1, 200.0f}, {1, 0, 300.0f}, {0, 1, 200.0f}, {0, 0, 350.0f}};
    Detector(300.0f);
    Vaporizer(200.0f);
    for (const Case& c : cases) {
        // Each pass builds a fresh heater and single therm, so one case's clamped step never
        // becomes the next case's input.
        CThermostat& column = Heater(0, {350.0f});
        CSingleTherm& single = Single(1, &column);
        single.SetTempLessDet(c.lessDet);
        single.SetTempLessVap(c.lessVap);
        panel.LimitSingleThermTemps(0);
        EXPECT_FLOAT_EQ(column.GetIsoTherm(0, 0).GetValue(), c.want)
            << static_cast<int>(c.lessDet) << static_cast<int>(c.lessVap);
    }
}

TEST_F(PanelMethodRulesTest, WithoutHeatedDetectorsTheLimitIsAThousand) {
    Detector(std::nullopt);
    CThermostat& column = Heater(0, {1200.0f, 1000.0f, 500.0f});
    Single(1, &column).SetTempLessDet(1);
    // The only detector has no heater, so 1000 is the limit: 1200 drops to 1000, while 1000 and
    // 500 are already within it.
    panel.LimitSingleThermTemps(0);
    EXPECT_EQ(Steps(column, 0), (std::vector<float>{1000.0f, 1000.0f, 500.0f}));
}

TEST_F(PanelMethodRulesTest, ColumnPrelaunchFollowsItsProgrammeBothWays) {
    CThermostat& on = Heater(0, {100.0f});
    on.SetPrelaunch(0, 1);
    CSingleTherm& switchedOn = Single(1, &on);
    CThermostat& off = Heater(0, {100.0f});
    CSingleTherm& switchedOff = Single(1, &off);
    switchedOff.SetPrelaunch(1);
    CSingleTherm& same = Single(1, &on);
    same.SetPrelaunch(1);
    CSingleTherm& line = Single(2, &on);  // not a column
    CSingleTherm& bare = Single(1, nullptr);
    switchedOn.SetUniqueNumber(41);
    switchedOff.SetUniqueNumber(42);

    // switchedOn follows its heater's programme from 0 to 1, and switchedOff from 1 to 0. same
    // already agrees with its heater, the subtype 2 line is not a column, and bare has no heater,
    // so none of these three changes or queues a record.
    panel.SyncChannelPrelaunch(chrom.GetChannel(0));
    EXPECT_EQ(switchedOn.GetPrelaunch(), 1);
    EXPECT_EQ(switchedOff.GetPrelaunch(), 0);
    EXPECT_EQ(line.GetPrelaunch(), 0);
    EXPECT_EQ(bare.GetPrelaunch(), 0);
    // Each record carries the unique number of the single therm that changed, in the order the
    // channel lists them.
    EXPECT_EQ(Queued(), (std::vector<ParamAddress>{{0, 41, 302, 0}, {0, 42, 302, 0}}));
    // A second sync finds everything in agreement, so it makes no changes and queues nothing.
    panel.SyncChannelPrelaunch(chrom.GetChannel(0));
    EXPECT_TRUE(Queued().empty());
}

TEST_F(PanelMethodRulesTest, CapillaryInjectorGasPrelaunchIsSwitchedOnNeverOff) {
    CRegulator& first = Regulator(2, 1);  // carrier and, on its second channel, kind 1
    CRegulator& third = Regulator(1, 2);
    CGasChannel& second = first.GetGasChannel(1);
    third.GetGasChannel(0).SetPrelaunch(0, 1);
    Injector(1, {&first, nullptr, &third});
    CRegulator& packedFirst = Regulator(2, 3);
    Injector(0, {&packedFirst});

    // Only the capillary injector (column type 1) is acted on. Its in-port regulators' non-carrier
    // gas channels are switched on, and the packed injector (type 0) is left as it was.
    panel.SyncChannelPrelaunch(chrom.GetChannel(0));
    EXPECT_EQ(second.GetPrelaunch(0), 1);
    EXPECT_EQ(third.GetGasChannel(0).GetPrelaunch(0), 1);
    EXPECT_EQ(first.GetGasChannel(0).GetPrelaunch(0), 0);  // the carrier is not among them
    EXPECT_EQ(packedFirst.GetGasChannel(1).GetPrelaunch(0), 0);
    // third's channel was already on before the sync, so second is the only one queued.
    EXPECT_EQ(Queued(), (std::vector<ParamAddress>{{0, second.GetUniqueNumber(), 191, 0}}));
    EXPECT_EQ(console.Text().find("ERROR"), std::string::npos);  // a missing kind is not an error here
}

TEST_F(PanelMethodRulesTest, ColumnTypeSetsTheBoardModeAndTheChannelKindTogether) {
    struct Case {
        uint16_t columnType;
        uint8_t mode;
        uint8_t kind;
    };
    const Case cases[] = {{1, 0, 1}, {0, 1, 0}};
    CFuncRegulator& board = Board(0x4009);
    CFuncRegulator& other = Board(0x400A);
    other.SetPressureMode(1);
    CRegulator& regulator = Regulator(2, 0x4009);
    CInjector& injector = Injector(0, {&regulator});
    for (const Case& c : cases) {
        // Each pass first sets the opposite values, so the checks show the call itself set the
        // mode and the kind: column type 1 gives mode 0 and kind 1, and type 0 gives mode 1 and
        // kind 0.
        board.SetPressureMode(c.mode == 0 ? 1 : 0);
        regulator.GetGasChannel(0).SetKind(c.kind == 0 ? 1 : 0);
        injector.SetColumnType(static_cast<uint8_t>(c.columnType));
        // The board is found by matching its unique number, 0x4009, to the regulator's, so the
        // other board keeps mode 1.
        panel.ApplyInjectorColumnType(injector);
        EXPECT_EQ(board.GetPressureMode(), c.mode) << c.columnType;
        EXPECT_EQ(regulator.GetGasChannel(0).GetKind(), c.kind) << c.columnType;
        // Every pass queues the same single record, whatever the column type.
        EXPECT_EQ(Queued(), (std::vector<ParamAddress>{{10, 0, 30, 0}})) << c.columnType;
    }
    EXPECT_EQ(other.GetPressureMode(), 1);
}

TEST_F(PanelMethodRulesTest, ColumnTypeWithoutAnInPortRegulatorChangesNothing) {
    CFuncRegulator& board = Board(0x4009);
    board.SetPressureMode(1);
    CRegulator& regulator = Regulator(2, 0x4009);
    CInjector& injector = Injector(1, {nullptr, &regulator});
    // The only regulator is in slot 1, and slot 0 is empty, so nothing changes. Column type 1
    // would otherwise have set the board's mode to 0.
    panel.ApplyInjectorColumnType(injector);
    EXPECT_EQ(board.GetPressureMode(), 1);
    EXPECT_TRUE(Queued().empty());
}

}  // namespace
