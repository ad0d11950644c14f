// The whole unit on the simulated default instrument: a PC sets up a method through parameters, saves it,
// changes the values, and loads the method back by its position, once into the working values and once into
// its own copy. Everything saved comes back, and the method lists name the method.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "control/SimUnitRig.h"
#include "files/MethodFiles.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "params/ParamAccess.h"
#include "pcclient/PcClient.h"
#include "platform/sim/SimPlatform.h"
#include "services/FileWriter.h"
#include "services/MethodIndex.h"

namespace {

constexpr uint32_t kInstrumentClass = 10;
constexpr uint32_t kSaveMethod = 38;
constexpr uint32_t kLoadMethod = 20;
constexpr uint32_t kListedMethod = 32;  // "LM#"
constexpr uint32_t kMethodName = 81;    // "MethodName~"
constexpr uint32_t kAutoLoadNumber = 62;
constexpr uint32_t kAutoLoadFile = 102;
constexpr ParamSource kFirstPc = 1;
constexpr const char* kScenarioMethod = "Scenario";

// One method value as the PC sets it up: the element, the parameter with its sub-index, the value saved and
// the value it is changed to before the load. The value travels in byte form where the setter reads one
// byte; a work value is one the method file keeps for the running instrument, saved from and loaded into the
// working values whatever copy the PC uses.
struct MethodValue {
    const char* what;
    CElement* (*element)(CChromatograph&);
    uint32_t param;
    uint32_t sub;
    const char* saved;
    const char* changed;
    bool byte = false;
    bool work = false;
};

CElement* FirstChannel(CChromatograph& chrom) { return &chrom.GetChannel(0); }
CElement* ColumnThermostat(CChromatograph& chrom) { return chrom.GetColumnSingleTherm()->GetThermostat(); }
CElement* CarrierRegulator(CChromatograph& chrom) { return chrom.GetRegByPhysNumberWithBoard(0, 0); }
CElement* SecondValve(CChromatograph& chrom) { return chrom.GetClapanByPhysNumber(2); }

// The rows the unit answers so far. The detector settings join here as their table answers. The programmes
// come before the channel's times, which they may lengthen.
const std::vector<MethodValue>& ScenarioValues() {
    static const std::vector<MethodValue> values = {
        // The column programme: a step's value, time and rate at sub-index 3 x step + 0, 1, 2.
        {"column start", ColumnThermostat, 505, 0, "60.00", "40.00"},
        {"column hold", ColumnThermostat, 505, 1, "1", "2"},
        {"column end", ColumnThermostat, 505, 3, "70.00", "45.00"},
        {"column rate", ColumnThermostat, 505, 5, "30.0", "10.0"},
        {"column steps", ColumnThermostat, 504, 0, "2", "3"},
        // The carrier's pressure programme on the regulator's first gas channel, laid out the same way.
        {"carrier start", CarrierRegulator, 469, 0, "100.0", "80.0"},
        {"carrier hold", CarrierRegulator, 469, 1, "1", "2"},
        {"carrier end", CarrierRegulator, 469, 3, "120.0", "90.0"},
        {"carrier rate", CarrierRegulator, 469, 5, "60.0", "20.0"},
        {"carrier steps", CarrierRegulator, 466, 0, "2", "3"},
        // A valve's switchings: whether a step switches at sub-index 2 x step, its time at 2 x step + 1.
        {"valve first on", SecondValve, 134, 0, "1", "0"},
        {"valve first time", SecondValve, 134, 1, "0.5", "0.2"},
        {"valve second on", SecondValve, 134, 2, "1", "0"},
        {"valve second time", SecondValve, 134, 3, "1.5", "0.7"},
        {"valve steps", SecondValve, 165, 0, "2", "3"},
        {"analysis time", FirstChannel, 203, 0, "12.5", "3"},
        {"waiting time", FirstChannel, 204, 0, "2.5", "1"},
        {"blowing", FirstChannel, 210, 0, "1", "0", true},
        {"equilibration time", FirstChannel, 214, 0, "1.5", "0.5", false, true},
    };
    return values;
}

class MethodScenario : public ::testing::Test {
protected:
    CChromatograph& Chrom() { return unit.Unit().chrom; }
    CPanel& Panel() { return unit.Unit().panel; }

    // As the first PC's handler passes a value: into its own copy, or the working values for a work value.
    void SetFromPc(const MethodValue& v, const char* text, uint32_t addrClass) {
        const ParamValue value =
            v.byte ? ParamValue::Byte(static_cast<uint8_t>(std::stoi(text))) : ParamValue::Text(text);
        SetParametr(Panel(), addrClass, v.element(Chrom())->GetUniqueNumber(), v.param, v.sub, value, kFirstPc);
    }
    std::string Read(const MethodValue& v, uint32_t addrClass) {
        std::string out;
        return GetParametr(Panel(), addrClass, v.element(Chrom())->GetUniqueNumber(), v.param, v.sub, out, kFirstPc);
    }
    static uint32_t ClassOf(const MethodValue& v, uint32_t pcSlot) { return v.work ? uint32_t{METHOD_SLOT_WORK} : pcSlot; }
    // Every value changed, in both the working values and the PC's copy.
    void ChangeAll() {
        for (const MethodValue& v : ScenarioValues()) {
            SetFromPc(v, v.changed, METHOD_SLOT_WORK);
            SetFromPc(v, v.changed, METHOD_SLOT_COMP1);
        }
    }
    void ExpectSaved(uint32_t addrClass) {
        for (const MethodValue& v : ScenarioValues()) {
            EXPECT_EQ(Read(v, ClassOf(v, addrClass)), v.saved) << v.what << " in slot " << addrClass;
        }
    }
    std::string Instrument(uint32_t param, uint32_t sub) {
        std::string out;
        return GetParametr(Panel(), kInstrumentClass, 0, param, sub, out, kFirstPc);
    }
    // The scenario method's position in the PC's method list; kMaxMethodFiles when it is not listed.
    uint32_t ListedPosition() {
        uint32_t index = 0;
        while (index < kMaxMethodFiles && Instrument(kListedMethod, index) != kScenarioMethod) {
            ++index;
        }
        return index;
    }
    std::string ChromRow(uint32_t param) {
        std::string out;
        return GetParametr(Panel(), METHOD_SLOT_WORK, Chrom().GetUniqueNumber(), param, 0, out, kFirstPc);
    }

    simunit::SimUnitRig unit;
};

}  // namespace

TEST_F(MethodScenario, APcsMethodIsSavedAndLoadedBackByItsPosition) {
    ASSERT_TRUE(unit.Start());
    ASSERT_TRUE(unit.DriveUntil("RUN: RemoveElements() ", 120));
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        SetParametr(Panel(), METHOD_SLOT_COMP1, Chrom().GetUniqueNumber(), kMethodName, 0,
                            ParamValue::Text(kScenarioMethod), kFirstPc);
        for (const MethodValue& v : ScenarioValues()) {
            SetFromPc(v, v.saved, ClassOf(v, METHOD_SLOT_COMP1));
        }
        Panel().Status().SetCommandResult(0);
        Panel().RunCommand(kInstrumentClass, 0, kSaveMethod, 0, kFirstPc);
        ChangeAll();
    }
    // The save reports once the card's worker has written the file.
    ASSERT_TRUE(unit.RunUntil([this] { return Panel().Status().GetCommandResult() == 1; }, 5));
    unit.StepMillis(1000);

    const platform::FileSystem& files = unit.Platform().GetFiles();
    uint32_t index = 0;
    std::string autoLoadFile;
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        // The PC finds the method in its list.
        while (index < kMaxMethodFiles && Instrument(kListedMethod, index) != kScenarioMethod) {
            ++index;
        }
        ASSERT_LT(index, kMaxMethodFiles) << "the saved method is not listed";

        // The front panel's load by position fills the working values once the card's worker has read the file.
        Panel().Status().SetCommandResult(0);
        Panel().RunCommand(kInstrumentClass, 0, kLoadMethod, static_cast<uint16_t>(index), kSourceUnit);
    }
    ASSERT_TRUE(unit.RunUntil([this] { return Panel().Status().GetCommandResult() == 1; }, 5));
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        ExpectSaved(METHOD_SLOT_WORK);

        // The PC's own load fills its copy.
        ChangeAll();
        Panel().RunCommand(kInstrumentClass, 0, kLoadMethod, static_cast<uint16_t>(index), kFirstPc);
        ExpectSaved(METHOD_SLOT_COMP1);

        // Chosen as the auto-load method by its number, it reads back that number and its file.
        SetParametr(Panel(), METHOD_SLOT_WORK, Chrom().GetUniqueNumber(), kAutoLoadNumber, 0,
                            ParamValue::Byte(static_cast<uint8_t>(index + 1)), kFirstPc);
        EXPECT_EQ(Chrom().GetAutoLoadMethodName(), kScenarioMethod);
        EXPECT_EQ(ChromRow(kAutoLoadNumber), std::to_string(index + 1));
        autoLoadFile = ChromRow(kAutoLoadFile);
    }
    // The card is looked at without the model's lock, as the unit does.
    const std::string file = MethodFileOfName(files, kScenarioMethod);
    EXPECT_FALSE(file.empty());
    EXPECT_EQ(autoLoadFile, file);
    // The unit goes on with the loaded method.
    unit.StepMillis(2000);
    EXPECT_FALSE(unit.Ended());
}

// A PC that saves its method again and loads it back by position in one go, before the card's worker has
// written it, gets what it saved; once the write has landed a load gives the same.
TEST_F(MethodScenario, APcsMethodSavedAgainLoadsAsSavedBeforeItIsOnTheCard) {
    ASSERT_TRUE(unit.Start());
    ASSERT_TRUE(unit.DriveUntil("RUN: RemoveElements() ", 120));
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        SetParametr(Panel(), METHOD_SLOT_COMP1, Chrom().GetUniqueNumber(), kMethodName, 0,
                            ParamValue::Text(kScenarioMethod), kFirstPc);
        ChangeAll();
        Panel().Status().SetCommandResult(0);
        Panel().RunCommand(kInstrumentClass, 0, kSaveMethod, 0, kFirstPc);
    }
    ASSERT_TRUE(unit.RunUntil([this] { return Panel().Status().GetCommandResult() == 1; }, 5));
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        const uint32_t index = ListedPosition();
        ASSERT_LT(index, kMaxMethodFiles) << "the saved method is not listed";
        for (const MethodValue& v : ScenarioValues()) {
            SetFromPc(v, v.saved, ClassOf(v, METHOD_SLOT_COMP1));
        }
        Panel().Status().SetCommandResult(0);
        Panel().RunCommand(kInstrumentClass, 0, kSaveMethod, 0, kFirstPc);
        ChangeAll();
        Panel().RunCommand(kInstrumentClass, 0, kLoadMethod, static_cast<uint16_t>(index), kFirstPc);
        EXPECT_EQ(Panel().Status().GetCommandResult(), 0) << "the save had landed before the load";
        ExpectSaved(METHOD_SLOT_COMP1);
    }
    ASSERT_TRUE(unit.RunUntil([this] { return Panel().Status().GetCommandResult() == 1; }, 5));
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        ChangeAll();
        Panel().RunCommand(kInstrumentClass, 0, kLoadMethod, static_cast<uint16_t>(ListedPosition()), kFirstPc);
        ExpectSaved(METHOD_SLOT_COMP1);
    }
}

namespace method_scenario {

constexpr uint64_t kSecond = 1000000;
constexpr uint32_t kSaveConfig = 8;
constexpr uint32_t kDeleteConfigAndMethods = 770;

// What the unit's method index lists, read under the model's lock.
std::vector<std::string> Listed(simunit::SimUnitRig& unit) {
    const auto model = unit.TakeModel();
    return model.owns_lock() ? unit.Unit().panel.GetMethodIndex().ListedNames() : std::vector<std::string>{};
}

// A PC on the unit's TCP link that keeps what it was told of the methods: the last method list ("LM#") it
// got, and the answers to its saves ("SMC") in the order they came.
class MethodListPc : public ::testing::Test {
protected:
    // The card holds the methods A, B and C in files 1 to 3 when the unit starts, so the upload lists them.
    static simunit::SimUnitOptions ThreeMethods() {
        return {.beforeRun = [](platform::sim::SimPlatform& platform) {
            const platform::FileSystem& files = platform.GetFiles();
            ASSERT_TRUE(files.MakeDirectories(kMethodsDir));
            int file = 0;
            for (const char* name : {"A", "B", "C"}) {
                ASSERT_TRUE(files.ReplaceFile(kMethodsDir + std::to_string(++file),
                                              std::string("[METHOD]\nName=") + name + "\n\n"));
            }
        }};
    }
    void SetUp() override {
        ASSERT_TRUE(unit.Start());
        pc.emplace(unit.ConnectTcpPc(120));
        ASSERT_TRUE(pc->Connected());
        ASSERT_TRUE(StepUntil([this] { return uploaded; }, 120)) << "no upload";
    }
    void TearDown() override { unit.SetStepHook({}); }

    void Take() {
        while (const auto body = pc->ReceiveBody(0)) {
            const auto entries = pcclient::ParseEntries(*body);
            if (!entries) {
                continue;
            }
            for (const pcclient::Entry& entry : *entries) {
                if (entry.device == "N" && entry.param == "LM#") {
                    list = entry.values;
                    ++lists;
                } else if (entry.device == "N" && entry.param == "SMC" && !entry.values.empty()) {
                    answers.push_back(entry.values.front());
                } else if (entry.device == "N" && entry.param == "CF") {
                    uploaded = true;
                }
            }
        }
    }
    template <typename Done>
    bool StepUntil(Done done, uint64_t limitSeconds) {
        for (uint64_t waited = 0; waited <= limitSeconds * kSecond; waited += simunit::SimUnitRig::kStepMicros) {
            Take();
            if (done()) {
                return true;
            }
            unit.Step(simunit::SimUnitRig::kStepMicros);
        }
        return false;
    }
    // Saves the PC's copy under `name` and waits for its answer; then lets the notices that follow it come.
    std::string Save(const std::string& name) {
        const size_t before = answers.size();
        EXPECT_TRUE(pc->SendEntries({{"C", 1, "MethodName~", 's', {name}}}));
        EXPECT_TRUE(pc->SendEntries({{"N", 1, "SM", 'i', {"0"}}}));
        if (!StepUntil([&] { return answers.size() > before; }, 10)) {
            return "no answer";
        }
        unit.Step(2 * kSecond);
        Take();
        return answers[before];
    }
    // Deletes the method at the position `name` has in the last list the PC got, and waits for the list after it.
    void Delete(const std::string& name) {
        const auto at = std::find(list.begin(), list.end(), name);
        ASSERT_NE(at, list.end()) << name << " is not in the PC's list " << ::testing::PrintToString(list);
        const size_t before = lists;
        ASSERT_TRUE(pc->SendEntries({{"N", 1, "DM", 'i', {std::to_string(at - list.begin())}}}));
        ASSERT_TRUE(StepUntil([&] { return lists > before; }, 10)) << "no list after the delete of " << name;
    }
    simunit::SimUnitRig unit{ThreeMethods()};
    std::optional<pcclient::StreamClient> pc;
    bool uploaded = false;
    std::vector<std::string> list;
    size_t lists = 0;
    std::vector<std::string> answers;
};

// A PC deletes by position in the list it was last sent: every save that makes a new method file sends the lists
// again, so a method saved into a freed file in the middle of the list is not taken for the one after it.
TEST_F(MethodListPc, ASaveThatMakesANewFileSendsTheListsAgainSoADeleteByPositionHitsItsMethod) {
    ASSERT_EQ(list, (std::vector<std::string>{"A", "B", "C"}));
    Delete("B");
    EXPECT_EQ(list, (std::vector<std::string>{"A", "C"}));
    // D takes B's freed file, between A and C; E a new file after C.
    EXPECT_EQ(Save("D"), "1");
    EXPECT_EQ(list, (std::vector<std::string>{"A", "D", "C"}));
    EXPECT_EQ(Save("E"), "1");
    EXPECT_EQ(list, (std::vector<std::string>{"A", "D", "C", "E"}));
    Delete("C");
    EXPECT_EQ(Listed(unit), (std::vector<std::string>{"A", "D", "E"}));
    EXPECT_EQ(list, (std::vector<std::string>{"A", "D", "E"}));
    // Saved again into its own file, a method changes no list: none is sent.
    const size_t before = lists;
    EXPECT_EQ(Save("D"), "1");
    EXPECT_EQ(lists, before);
    EXPECT_EQ(answers, (std::vector<std::string>{"1", "1", "1"}));
}

// "Delete configuration and methods" is a job of the card's worker in its place in the queue: a save asked
// before it lands first and is deleted with the rest, a save asked after it lands afterwards and stays, and the
// method index lists what the card then holds. Nothing of it touches the card under the model's lock (the rig
// fails a test that does). A slow card keeps the saves queued while the commands come.
TEST(MethodDeleteAll, DeletingConfigurationAndMethodsTakesItsPlaceAmongTheQueuedSaves) {
    simunit::SimUnitRig unit({.beforeRun = [](platform::sim::SimPlatform& platform) {
        platform.SimulatedFiles().SetLatency(platform.GetClock(), 300000, 0);
    }});
    ASSERT_TRUE(unit.Start());
    ASSERT_TRUE(unit.DriveUntil("RUN: RemoveElements() ", 120));
    CPanel& panel = unit.Unit().panel;
    CChromatograph& chrom = unit.Unit().chrom;
    const auto save = [&](const char* name) {
        SetParametr(panel, METHOD_SLOT_COMP1, chrom.GetUniqueNumber(), kMethodName, 0, ParamValue::Text(name),
                    kFirstPc);
        panel.RunCommand(kInstrumentClass, 0, kSaveMethod, 0, kFirstPc);
    };
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        save("Old");
    }
    ASSERT_TRUE(unit.RunUntil([&] { return panel.GetMethodIndex().Count() == 1; }, 10));
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        save("Before");
        panel.RunCommand(kInstrumentClass, 0, kSaveConfig, 0, kFirstPc);
        panel.RunCommand(kInstrumentClass, 0, kDeleteConfigAndMethods, 0, kFirstPc);
        save("After");
    }
    ASSERT_TRUE(unit.RunUntil([&] { return panel.GetFileWriter().Pending() == 0; }, 10));
    EXPECT_EQ(Listed(unit), std::vector<std::string>{"After"});
    const std::string methods = unit.DataPath(kMethodsDir);
    std::vector<std::string> onCard;
    for (const auto& entry : std::filesystem::directory_iterator(methods)) {
        onCard.push_back(MethodNameOfFile(unit.Platform().GetFiles(), entry.path().filename().string()));
    }
    EXPECT_EQ(onCard, std::vector<std::string>{"After"});
    EXPECT_FALSE(std::filesystem::exists(unit.DataPath("/mnt/mmc/CONFIGS/1.ini")));
    EXPECT_TRUE(unit.Console().Contains("DeleteConfigFromSD: Finished\n"));
}

}  // namespace method_scenario
