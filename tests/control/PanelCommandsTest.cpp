// The command routine: echo, element commands, method starts with their pre-run check, instrument
// commands, the power-module map and the heater power budget.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "control/HeaterMap.h"
#include "control/PanelRig.h"
#include "params/ParamAccess.h"
#include "files/MethodFiles.h"
#include "platform/Clock.h"
#include "platform/sim/SimThreads.h"
#include "services/FileWriter.h"

namespace {

using namespace panel_rig;
using model_rig::Make;

// Every test uses panel, chrom, console, board and the Channel, Add, Drain and Has helpers from
// PanelRig unchanged.
class PanelCommandsTest : public PanelRig {};

}  // namespace

TEST_F(PanelCommandsTest, ClassesWithoutCommandsRunNothingAndEchoNothing) {
    // Command 23 is the burning request on the instrument class (see the burning test below); sent
    // to these classes, it must leave the request at 0 and queue no change for any PC.
    for (uint32_t addrClass : {1u, 2u, 3u, 4u, 5u, 6u, 11u, 16u, 101u, 7u, 10001u}) {
        panel.RunCommand(addrClass, 0, 23, 1, 1);
        EXPECT_EQ(panel.Connections().Changes().Count(kPcQueue), 0u) << addrClass;
    }
    EXPECT_EQ(chrom.GetBurningRequest(), 0);
    // The routine still logs its entry and exit even when a class has nothing to run.
    EXPECT_TRUE(console.Contains("RUN: RunCommand\n"));
    EXPECT_TRUE(console.Contains("FINISHED: RunCommand\n"));
}

TEST_F(PanelCommandsTest, EchoGoesToEveryPcBeforeTheCommandRuns) {
    panel.RunCommand(TYPE_NULL, 0, 8, 3, 2);  // "SC"
    // Sources 1 to 3 each get the echo as their first change, including source 2 that sent it, and
    // later the notice 1422 that command 8 raises.
    for (uint8_t source = 1; source <= 3; ++source) {
        const std::vector<ParamAddress> changes = Drain(panel, source);
        ASSERT_GE(changes.size(), 2u);
        EXPECT_EQ(changes[0].Param, 8u);
        EXPECT_EQ(changes[0].Sub, 3u);
        EXPECT_TRUE(Has(changes, TYPE_NULL, 0, 1422, 0));
    }
    // An element command is echoed even when no element has the number.
    panel.RunCommand(0, 4242, 192, 0, 1);
    EXPECT_TRUE(Has(Drain(panel), 0, 4242, 192, 0));
    // The echo keeps the class, number, parameter and sub-index as sent, here for a gas module's
    // command.
    panel.RunCommand(TYPE_GM, 3, 758, 0, 1);
    EXPECT_TRUE(Has(Drain(panel), TYPE_GM, 3, 758, 0));
}

TEST_F(PanelCommandsTest, StartSetsTheRequestOfItsStartNumberOnly) {
    struct Case {
        uint8_t startNumber;
        bool request;
    };
    // Start numbers 0 and 4 raise only their own slot's start request; a start number of 5 raises
    // none in any slot the loop checks.
    for (Case c : {Case{0, true}, Case{4, true}, Case{5, false}}) {
        // A fresh panel per case, so a request left by an earlier case cannot be counted; the
        // model and its channel are shared.
        CPanel fresh;
        fresh.Wiring().chrom = &chrom;
        Channel(0).SetStartNumber(c.startNumber);
        Channel(0).SetStartSource(0);
        // Command 208 on element 100, channel 0, also makes the channel's start source soft,
        // whatever its start number.
        fresh.RunCommand(0, 100, 208, 0, 1);
        EXPECT_EQ(Channel(0).GetStartSource(), START_SOURCE_SOFT) << int(c.startNumber);
        for (uint8_t i = 0; i < CPanel::kChannelRequestCount; ++i) {
            EXPECT_EQ(fresh.Status().GetStartRequest(i), c.request && i == c.startNumber ? 1 : 0) << int(c.startNumber);
            EXPECT_EQ(fresh.Status().GetStopRequest(i), 0);
        }
    }
    Channel(0).SetStartNumber(2);
    // Command 209 is the stop: it sets the stop request of the channel's start number, 2 here, and
    // logs that number.
    panel.RunCommand(0, 100, 209, 0, 1);
    EXPECT_EQ(panel.Status().GetStopRequest(2), 1);
    EXPECT_EQ(panel.Status().GetStartRequest(2), 0);
    EXPECT_TRUE(console.Contains("SetStartStop = 2\n"));
}

TEST_F(PanelCommandsTest, RotateMovesATapOnlyInStagesThatAllowItAndAClapanAlways) {
    auto* newTap = Make<CTap>(TYPE_TAP);
    auto* newValve = Make<CClapan>(TYPE_CLAPAN);
    chrom.AddTap(newTap);
    chrom.AddClapan(newValve);
    CTap& tap = Add(newTap, 200);
    CClapan& valve = Add(newValve, 201);
    struct Case {
        uint8_t stage;
        bool toggles;
    };
    // A tap's position changes only in off, cooling and analysis; the valve moves in every stage,
    // checked by its position differing after the command.
    for (Case c : {Case{STAGE_OFF, true}, Case{STAGE_PREPARATION, false}, Case{STAGE_WAIT_START, false},
                   Case{STAGE_READY, false}, Case{STAGE_BLOWING, false}, Case{STAGE_COOLING, true},
                   Case{STAGE_ANALYSIS, true}}) {
        Channel(0).SetStage(c.stage);
        const uint8_t tapBefore = tap.GetCurrentPosition();
        const uint8_t valveBefore = valve.GetCurrentPosition();
        // Command 192 on an element's number rotates that element.
        panel.RunCommand(0, 200, 192, 0, 1);
        panel.RunCommand(0, 201, 192, 0, 1);
        EXPECT_EQ(tap.GetCurrentPosition() != tapBefore, c.toggles) << int(c.stage);
        EXPECT_NE(valve.GetCurrentPosition(), valveBefore) << int(c.stage);
    }
    tap.SetCounter(12);
    // Command 193 clears the counter, as it does for the channel in the test below.
    panel.RunCommand(0, 200, 193, 0, 1);
    EXPECT_EQ(tap.GetCounter(), 0u);
}

TEST_F(PanelCommandsTest, ForcedStopStopsOnlyAnalysingChannelsThatHoldALiquidSampler) {
    // Channels 100 to 102 get start numbers 0 to 2, so stop request i belongs to channel i.
    panel.SetChannelCount(3);
    for (uint16_t i = 0; i < 3; ++i) {
        Channel(i).SetUniqueNumber(100 + i);
        Channel(i).SetStartNumber(static_cast<uint8_t>(i));
    }
    CDetector* detector = CreateDetector(DET_FID).release();
    chrom.AddDetector(detector);
    Add(detector, 300);
    // A detector is no sampler: command 1021 on it raises no stop request.
    panel.RunCommand(0, 300, 1021, 0, 1);
    for (uint8_t i = 0; i < 3; ++i) {
        EXPECT_EQ(panel.Status().GetStopRequest(i), 0);
    }

    // Each sampler kind in turn, each on its own fresh panel; HSS is the kind expected to stop
    // nothing, the other two are liquid samplers.
    for (uint16_t kind : {uint16_t{EXT_DEV_AS}, uint16_t{EXT_DEV_ASD}, uint16_t{EXT_DEV_HSS}}) {
        CPanel fresh;
        fresh.Wiring().chrom = &chrom;
        auto* sampler = Make<CExtDev>(TYPE_ED, kind);
        chrom.AddExtDev(sampler);
        sampler->SetUniqueNumber(400 + kind);
        // A sampler serving every channel joins them all; channel 2 is made to lack it.
        Channel(2).RemoveElement(sampler);
        for (uint16_t holder : {0, 1}) {  // 0 analysing, 1 not
            if (!Channel(holder).HasElement(sampler)) {
                Channel(holder).AddElement(sampler);
            }
        }
        Channel(0).SetStage(STAGE_ANALYSIS);
        Channel(1).SetStage(STAGE_READY);
        Channel(2).SetStage(STAGE_ANALYSIS);  // analysing without it
        // Only channel 0 both holds the sampler and analyses, so only its stop request may rise,
        // and only for a liquid sampler.
        fresh.RunCommand(0, 400 + kind, 1021, 0, 1);
        const bool liquid = kind != EXT_DEV_HSS;
        EXPECT_EQ(sampler->IsForcedStop(), liquid) << kind;
        EXPECT_EQ(fresh.Status().GetStopRequest(0), liquid ? 1 : 0) << kind;
        EXPECT_EQ(fresh.Status().GetStopRequest(1), 0) << kind;
        EXPECT_EQ(fresh.Status().GetStopRequest(2), 0) << kind;
        // Taken out of both channels so the next kind's sampler starts from the same channel
        // memberships.
        Channel(0).RemoveElement(sampler);
        Channel(1).RemoveElement(sampler);
    }
}

TEST_F(PanelCommandsTest, SuperReadyRestoreAndClearCounterReachTheChannel) {
    Channel(0).SetCounter(17);
    // Command 216 raises the external ready request, 211 the restore request, and 193 clears the
    // counter of 17.
    panel.RunCommand(0, 100, 216, 0, 1);
    panel.RunCommand(0, 100, 211, 0, 1);
    panel.RunCommand(0, 100, 193, 0, 1);
    EXPECT_EQ(Channel(0).IsExtReadyRequest(), 1);
    EXPECT_EQ(Channel(0).IsRestoreRequest(), 1);
    EXPECT_EQ(Channel(0).GetCounter(), 0u);
}

TEST_F(PanelCommandsTest, RunMethodRefusedByThePreRunCheckPostsEveryFaultAndCools) {
    struct Case {
        bool bareDetector;
        bool shortColumn;
    };
    // Each fault alone and both together; every fault present is posted, the detector's code
    // before the injector's.
    for (Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        // A model, panel and message queue of its own per case, so posted messages and stages do
        // not carry over between cases.
        CChromatograph model;
        CPanel fresh;
        PanelQueue queue;
        model.SetUniqueNumber(900);
        fresh.Wiring().chrom = &model;
        fresh.Wiring().globalTime = &running.clock;
        fresh.Wiring().panelQueue = &queue;
        fresh.SetChannelCount(1);
        CChannel& channel = model.GetChannel(0);
        channel.SetUniqueNumber(100);
        CDetector* detector = CreateDetector(DET_FID).release();
        model.AddDetector(detector);
        detector->SetUniqueNumber(300);
        if (!channel.HasElement(detector)) {
            channel.AddElement(detector);
        }
        CThermostat heater;
        if (!c.bareDetector) {
            detector->SetThermostat(&heater);
        }
        auto* injector = Make<CInjector>(TYPE_INJ, 1);
        model.AddInjector(injector);
        injector->SetUniqueNumber(310);
        injector->SetColumnDiametr(0.32f);
        injector->SetColumnLength(c.shortColumn ? 0.0f : 30.0f);
        if (!channel.HasElement(injector)) {
            channel.AddElement(injector);
        }
        channel.SetStage(STAGE_READY);

        // Command 92 on channel 100 is the run; the pre-run check sees the channel in ready.
        fresh.RunCommand(0, 100, 92, 0, kFromPanel);
        std::vector<MessageRecord> posted = DrainMessages(queue);
        std::vector<uint32_t> codes;
        for (const MessageRecord& m : posted) {
            codes.push_back(m.code);
            // Code 1543 is posted with the detector's number 300; any other code with the
            // injector's 310.
            EXPECT_EQ(m.number, m.code == 1543 ? 300u : 310u);
        }
        std::vector<uint32_t> expected;
        if (c.bareDetector) {
            expected.push_back(1543);
        }
        if (c.shortColumn) {
            expected.push_back(1560);
        }
        EXPECT_EQ(codes, expected);
        // A refused run puts the channel into cooling.
        EXPECT_EQ(channel.GetStage(), STAGE_COOLING);
        EXPECT_TRUE(console.Contains("Command RunMethod. Detector without thermostat\n"));
        // heater is destroyed before model at the end of the iteration, so the detector is
        // detached from it first.
        detector->SetThermostat(nullptr);
    }
}

TEST_F(PanelCommandsTest, RunMethodFromAPcRunsItsCopyAndSharesItWithTheOtherPc) {
    struct Case {
        uint16_t source;
        uint32_t slot1;
        uint32_t slot2;
    };
    // Slot n holds an analysis time of 10 n; the sender's copy is 10 x source.
    for (Case c : {Case{2, 20, 20}, Case{3, 30, 30}, Case{kFromPanel, 0, 0}}) {
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            Channel(0).GetMethod(slot).GetAnalysisTime().Set(10u * slot);
        }
        panel.Connections().SetCntOpenedSocks(2);
        Drain(panel);
        panel.RunCommand(0, 100, 92, 0, c.source);
        // With two sockets open, the sender's slot goes into the working values and into PC slots
        // 1 and 2: from source 3, work, slot 1 and slot 2 all read 30 afterwards, and slot 3 keeps
        // its 30.
        EXPECT_EQ(Channel(0).GetMethod(METHOD_SLOT_WORK).GetAnalysisTime().Get(), 10u * c.source) << c.source;
        EXPECT_EQ(Channel(0).GetMethod(1).GetAnalysisTime().Get(), c.source == 1 ? 10u : c.slot1) << c.source;
        EXPECT_EQ(Channel(0).GetMethod(2).GetAnalysisTime().Get(), c.slot2) << c.source;
        EXPECT_EQ(Channel(0).GetMethod(3).GetAnalysisTime().Get(), 30u) << c.source;
        const std::vector<ParamAddress> changes = Drain(panel);
        // Notice 31 goes out for each source while two sockets are open.
        EXPECT_TRUE(Has(changes, TYPE_NULL, 0, 31, 0)) << c.source;
        // Only a PC's start is kept as "LastMethod"; the file routines answer 0 for now.
        EXPECT_EQ(Has(changes, TYPE_NULL, 0, 1423, 0), c.source != kFromPanel) << c.source;
    }
    // With a single open socket there is no other PC to share with, and a run from source 2 sends
    // no notice 31.
    panel.Connections().SetCntOpenedSocks(1);
    panel.RunCommand(0, 100, 92, 0, 2);
    EXPECT_FALSE(Has(Drain(panel), TYPE_NULL, 0, 31, 0));
}

TEST_F(PanelCommandsTest, InstrumentCommandsNoticeTheirResults) {
    struct Case {
        uint32_t command;
        uint32_t notice;
    };
    // Each command answers with its own notice; the method save 38 shares 1423 with command 19.
    for (Case c : {Case{8, 1422}, Case{10, 1420}, Case{12, 1421}, Case{19, 1423}, Case{38, 1423}}) {
        // The result is preset to 1, so reading 0 afterwards shows the command itself wrote it.
        panel.Status().SetCommandResult(1);
        // Drained first so only this command's changes are checked.
        Drain(panel);
        panel.RunCommand(TYPE_NULL, 0, c.command, 0, 1);
        // Until the file writers exist nothing is written, and the PCs hear so.
        EXPECT_EQ(panel.Status().GetCommandResult(), 0) << c.command;
        EXPECT_TRUE(Has(Drain(panel), TYPE_NULL, 0, c.notice, 0)) << c.command;
    }
}

TEST_F(PanelCommandsTest, LanguageChoiceBeyondTheListKeepsTheLanguage) {
    // Command 15 picks a language by its sub-index; 250 picks none, and the language file stays
    // rus.ini.
    panel.RunCommand(TYPE_NULL, 0, 15, 250, kFromPanel);
    EXPECT_EQ(panel.Settings().GetLanguageFile(), "rus.ini");
}

TEST_F(PanelCommandsTest, BurningCoolingAndRelayOffRequests) {
    // Command 23 on the instrument class sets the burning request.
    panel.RunCommand(TYPE_NULL, 0, 23, 0, 1);
    EXPECT_EQ(chrom.GetBurningRequest(), 1);
    Channel(0).SetStage(STAGE_READY);
    // Command 769 cools a ready channel, locks the cooling relay off and reports a result of 1.
    panel.RunCommand(TYPE_NULL, 0, 769, 0, 1);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_COOLING);
    EXPECT_EQ(panel.Status().IsCoolingRelayOff(), 1);
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
}

TEST_F(PanelCommandsTest, RebootOnlyWhenTheUnitMaySwitchOff) {
    auto* single = Make<CSingleTherm>(TYPE_ST, 1);
    CThermostat column;
    chrom.AddSingleTherm(single);
    single->SetThermostat(&column);
    struct Case {
        uint8_t stage;
        uint32_t reading;  // sensor code of the column
        size_t reboots;
    };
    // 104857 reads as about 0 degrees, 140000 well above 40.
    for (Case c : {Case{STAGE_ANALYSIS, 104857, 0}, Case{STAGE_READY, 140000, 0}, Case{STAGE_READY, 104857, 1}}) {
        // A reboot comes only when no channel analyses and the column reads cold; each case adds
        // one more reading to the column.
        Channel(0).SetStage(c.stage);
        column.AddReading(c.reading);
        const size_t before = board->PowerOffs().size();
        // Command 48 is the reboot; each case counts the power-offs it added on the rig's board.
        panel.RunCommand(TYPE_NULL, 0, 48, 0, 1);
        EXPECT_EQ(board->PowerOffs().size() - before, c.reboots) << int(c.stage);
    }
    ASSERT_FALSE(board->PowerOffs().empty());
    // The recorded power-off is a reboot, not a plain switch-off.
    EXPECT_TRUE(board->PowerOffs().back().reboot);
}

TEST_F(PanelCommandsTest, DefaultThermMapResetsTheFirstPowerModuleWhateverTheNumber) {
    panel.RunCommand(TYPE_PM, 0, 777, 0, 1);  // no board: nothing happens
    // The module is number 3, yet command 777 sent to number 7 still resets it.
    CPowerModule& module = AddPowerModule(3);
    for (uint8_t ch = 0; ch < CPowerModule::kThermChannels; ++ch) {
        module.SetThermType(ch, 9);
        module.SetThermNumber(ch, 9);
    }
    for (uint8_t heater = 0; heater < CPowerModule::kThermChannels; ++heater) {
        // One thermostat per heater channel, each with sub-type 9, so a rewrite by the map shows
        // in the check below.
        auto* thermostat = new CThermostat();
        chrom.AddThermostat(thermostat);
        thermostat->SetHeaterNumber(heater);
        thermostat->SetSubType(9);
    }
    panel.RunCommand(TYPE_PM, 7, 777, 0, 1);
    // The default map gives each heater channel a type and a number within that type: channel 3
    // becomes type 2 number 1, channel 10 type 5 number 1.
    const uint8_t types[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 5, 4};
    const uint8_t numbers[] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 1, 1};
    for (uint8_t ch = 0; ch < CPowerModule::kThermChannels; ++ch) {
        EXPECT_EQ(module.GetThermType(ch), types[ch]) << int(ch);
        EXPECT_EQ(module.GetThermNumber(ch), numbers[ch]) << int(ch);
        // Each heater channel is set up again from the map.
        EXPECT_EQ(chrom.GetThermostatByPhysNumber(ch)->GetSubType(), types[ch]) << int(ch);
    }
    // A board of another kind is left alone.
    SetDefaultThermMap(panel, nullptr);
}

TEST_F(PanelCommandsTest, RelayOffCommandLocksTheRelay) {
    panel.RunCommand(TYPE_PM, 0, 781, 0, 1);  // no board
    CPowerModule& module = AddPowerModule(0);
    // The bus mutex is wired in before the command reaches a board.
    panel.Wiring().busMutex = &busMutex;
    panel.RunCommand(TYPE_PM, 0, 781, 0, 1);
    EXPECT_EQ(module.IsRelayLockedOff(), 1);
}

TEST_F(PanelCommandsTest, PowerBudget) {
    struct Heater {
        uint8_t heaterNumber;
        uint16_t power;
        uint16_t limit;
    };
    struct Case {
        uint16_t transPower;
        std::vector<Heater> heaters;
        uint16_t sum;
        bool kept;
    };
    // The sum adds the counted heaters' power limits, not their powers: in the second case 300 +
    // 301 = 601 exceeds the transformer's 600, in the third 300 + 300 = 600 does not. A
    // transformer power of 0 keeps the budget whatever the sum.
    const std::vector<Case> cases = {
        {0, {{1, 700, 601}}, 601, true},
        {600, {{1, 400, 300}, {2, 400, 301}}, 601, false},
        {600, {{1, 400, 300}, {2, 400, 300}}, 600, true},
        // The column heater and heaters without power do not count.
        {600, {{13, 900, 900}, {3, 0, 0}, {1, 600, 600}}, 600, true},
        // Large limits hold the sum at the top instead of wrapping below the transformer's power.
        {60000, {{1, 40000, 40000}, {2, 40000, 40000}}, 65535, false},
    };
    for (const Case& c : cases) {
        // A fresh model and panel per case, so one case's heaters never count in the next.
        CChromatograph model;
        CPanel fresh;
        fresh.Wiring().chrom = &model;
        model.SetTransPower(c.transPower);
        for (const Heater& h : c.heaters) {
            auto* thermostat = new CThermostat();
            thermostat->SetHeaterNumber(h.heaterNumber);
            thermostat->SetHeaterPower(h.power);
            thermostat->SetPowerLimit(h.limit);
            model.AddThermostat(thermostat);
        }
        EXPECT_EQ(fresh.GetHeatersPowerLimitSum(), c.sum) << c.transPower;
        EXPECT_EQ(fresh.IsPowerBudgetKept(), c.kept) << c.transPower;
    }
}

// A card with more than 255 methods: a PC's list names all of them, and "delete method 256" removes the 257th
// by file number, never the first one by a wrapped position.
TEST_F(PanelCommandsTest, MethodsBeyondTheTwoHundredAndFiftyFifthAreListedAndAddressed) {
    // With the rig's file system wired in, the panel reaches the method files under root.
    panel.Wiring().fileSystem = files.get();
    std::filesystem::create_directories(root / "mnt/mmc/Methods");
    // Files 1 to 300 each hold one method, file n naming Mn.
    for (int n = 1; n <= 300; ++n) {
        std::ofstream(root / "mnt/mmc/Methods" / std::to_string(n)) << "[METHOD]\nName=M" << n << "\n\n";
    }
    RescanMethodIndex(panel.GetMethodIndex(), *files);  // as the start-up reads the card
    std::string name;
    // Position 299 names M300, so the list is addressed past 255.
    GetParametr(panel, TYPE_NULL, 0, 32, 299, name, 1);  // "LM#"
    EXPECT_EQ(name, "M300");
    GetParametr(panel, TYPE_NULL, 0, 32, 0, name, 1);
    EXPECT_EQ(name, "M1");

    panel.RunCommand(TYPE_NULL, 0, 18, 256, 1);  // delete method 256
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    EXPECT_FALSE(std::filesystem::exists(root / "mnt/mmc/Methods/257"));
    EXPECT_TRUE(std::filesystem::exists(root / "mnt/mmc/Methods/1"));
    // With M257 gone, position 256 now names M258: the later methods move down by one.
    GetParametr(panel, TYPE_NULL, 0, 32, 256, name, 1);
    EXPECT_EQ(name, "M258");
}

// With the card's worker running, a PC's method save and delete report when their file has landed: the
// command's result, the "saved" notice and the lists' notices come then, a refused write reports 0, and only
// a landed change reaches the method files' hook. A job ahead holds the worker, so "not yet landed" does not
// depend on the host's speed.
TEST_F(PanelCommandsTest, MethodSavesAndDeletesReportWhenTheirFileHasLanded) {
    panel.Wiring().fileSystem = files.get();
    std::filesystem::create_directories(root / "mnt/mmc/Methods");
    std::vector<std::string> landed;
    // The hooks record each landed save as "file=name" and each landed delete as "file removed",
    // in order.
    panel.SetMethodFileHooks(
        [&landed](const std::string& file, const std::string& name) { landed.push_back(file + "=" + name); },
        [&landed](const std::string& file) { landed.push_back(file + " removed"); });
    platform::SteadyClock clock;
    platform::sim::SimThreads threads;
    // mainMutex is the lock held around the command as the model's lock; the writer is started
    // with it.
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    FileWriter& writer = panel.GetFileWriter();
    constexpr uint32_t kSaveMethod = 38;
    constexpr uint32_t kDeleteMethod = 18;
    constexpr uint32_t kMethodSaved = 1423;
    constexpr uint32_t kMethodList = 32;  // "LM#"
    struct Case {
        bool writeProtected;
        uint8_t result;
        std::vector<std::string> landed;
    };
    // Slot 1's method is named Mine, so an unprotected save lands in file 1 as "1=Mine".
    chrom.SetMethodName(1, "Mine");
    // Unprotected, the save and the delete both land and reach the hooks; write-protected, both
    // report 0 and neither hook is called.
    for (const Case& c : {Case{false, 1, {"1=Mine", "1 removed"}}, Case{true, 0, {}}}) {
        SCOPED_TRACE(c.writeProtected);
        if (c.writeProtected) {
            // The card gets a file 1 named old, so the refused delete has a file to leave, and the
            // index is told of it.
            std::ofstream(root / "mnt/mmc/Methods/1") << "[METHOD]\nName=old\n\n";
            RescanMethodIndex(panel.GetMethodIndex(), *files);  // as the start-up reads the card
        }
        files->SetWriteProtected(c.writeProtected);
        landed.clear();
        for (uint32_t command : {kSaveMethod, kDeleteMethod}) {
            // The writer is started again for each command, since the Stop below ends it.
            ASSERT_TRUE(writer.Start(clock, threads, mainMutex));
            std::promise<void> gate;
            std::shared_future<void> opened = gate.get_future().share();
            {
                std::lock_guard<platform::Mutex> model(mainMutex);
                // A first job that waits on the gate holds the worker, so the command's job queues
                // behind it.
                writer.Run([opened] { opened.wait(); }, nullptr);
                // The result is preset to 7, a value neither expected result can take, so still
                // reading 7 shows nothing has reported yet.
                panel.Status().SetCommandResult(7);
                Drain(panel);
                panel.RunCommand(TYPE_NULL, 0, command, 0, 1);
                EXPECT_EQ(panel.Status().GetCommandResult(), 7) << command;
                const std::vector<ParamAddress> early = Drain(panel);  // the command's echo alone
                EXPECT_FALSE(Has(early, TYPE_NULL, 0, kMethodSaved, 7) || Has(early, TYPE_NULL, 0, kMethodList, 0))
                    << command;
            }
            // Opening the gate lets the holding job finish, so the command's job can run.
            gate.set_value();
            writer.Stop();  // what is queued lands first
            const std::vector<ParamAddress> changes = Drain(panel);
            EXPECT_EQ(panel.Status().GetCommandResult(), c.result) << command;
            const uint32_t notice = command == kSaveMethod ? kMethodSaved : kMethodList;
            // A save reports notice 1423 with its result as the sub-index; a delete reports the
            // list notice 32 at sub-index 0.
            EXPECT_TRUE(Has(changes, TYPE_NULL, 0, notice, command == kSaveMethod ? c.result : 0)) << command;
        }
        EXPECT_EQ(landed, c.landed);
        // A refused delete leaves the file; a landed one took it away.
        EXPECT_EQ(std::filesystem::exists(root / "mnt/mmc/Methods/1"), c.writeProtected);
    }
}
