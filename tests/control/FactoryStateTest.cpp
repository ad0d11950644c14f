// The whole unit starting on a new card lays down what a delivered instrument's card holds, with its own
// writers; started again on that card it reads it all back and comes up the same, and the factory method it
// saved runs on the first channel.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/CommandFiles.h"
#include "control/FactoryState.h"
#include "control/SimUnitRig.h"
#include "files/ConfigFile.h"
#include "files/MethodFiles.h"
#include "files/MethodFormat.h"
#include "files/MethodParams.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "regulation/Detector.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace factory_state_test {

constexpr const char* kStartedUp = "RUN: RemoveElements() ";
constexpr const char* kLaid = "Factory state laid down";
constexpr uint64_t kStartUpSeconds = 300;

using simunit::Card;

struct Instrument {
    const char* name;
    std::vector<std::string> args;
    bool defaultInstrument;
    size_t detectors;
};

// What a start came up with, taken with the model held.
struct Seen {
    std::string config;
    size_t thermostats = 0;
    size_t detectorsHeated = 0;
    size_t detectors = 0;
    int lost = -1;
    bool newElements = true;
    bool laid = false;
    // Console lines of the start that say "ERROR".
    std::vector<std::string> errors;
};

simunit::SimUnitOptions Options(const Instrument& instrument, const Card& card) {
    simunit::SimUnitOptions options;
    options.args = instrument.args;
    options.defaultInstrument = instrument.defaultInstrument;
    options.factoryState = true;
    options.dataDir = card.Path();
    return options;
}

Seen StartAndLook(const Instrument& instrument, const Card& card) {
    Seen seen;
    simunit::SimUnitRig unit(Options(instrument, card));
    EXPECT_TRUE(unit.Start());
    EXPECT_TRUE(unit.DriveUntil(kStartedUp, kStartUpSeconds));
    seen.laid = unit.Console().Contains(kLaid);
    for (const std::string& line : unit.Console().Lines()) {
        if (line.find("ERROR") != std::string::npos) {
            seen.errors.push_back(line);
        }
    }
    const auto model = unit.TakeModel();
    EXPECT_TRUE(model.owns_lock());
    CChromatograph& chrom = unit.Unit().chrom;
    CPanel& panel = unit.Unit().panel;
    seen.config = ConfigFileText(chrom, panel);
    seen.thermostats = chrom.GetThermostatsCount();
    seen.detectors = chrom.GetChannel(factory::kMethodChannel).GetDetectorsCount();
    for (size_t i = 0; i < seen.detectors; ++i) {
        seen.detectorsHeated += chrom.GetChannel(factory::kMethodChannel).GetDetector(i)->GetThermostat() != nullptr;
    }
    seen.lost = panel.Records().GetLostElementsCount();
    seen.newElements = panel.HasNewElements();
    return seen;
}

const std::vector<Instrument>& Instruments() {
    static const std::vector<Instrument> instruments = {
        {"default", {}, true, 2},
        {"full", {"--instrument", "full"}, false, 3},
    };
    return instruments;
}


TEST(FactoryStateTest, ANewCardGetsTheFactoryStateAndASecondStartComesUpTheSame) {
    for (const Instrument& instrument : Instruments()) {
        SCOPED_TRACE(instrument.name);
        Card card;
        const Seen first = StartAndLook(instrument, card);
        EXPECT_TRUE(first.laid);
        EXPECT_EQ(first.detectors, instrument.detectors);
        EXPECT_EQ(first.detectorsHeated, instrument.detectors);
        // Each file on the card is the unit's own writing.
        for (const char* file : {"/mnt/mmc/CONFIGS/1.ini", "/mnt/mmc/Archs/1.ini", "/mnt/mmc/Archs/3.ini",
                                 "/mnt/mmc/Archs/4.ini", factory::kMethodFile}) {
            EXPECT_FALSE(card.Read(file).empty()) << file;
        }
        EXPECT_EQ(card.Read("/mnt/mmc/CONFIGS/1.ini"), first.config);

        const Seen second = StartAndLook(instrument, card);
        EXPECT_FALSE(second.laid);
        EXPECT_EQ(second.config, first.config);
        EXPECT_EQ(second.thermostats, first.thermostats);
        EXPECT_EQ(second.detectorsHeated, instrument.detectors);
        EXPECT_EQ(second.lost, 0);
        EXPECT_FALSE(second.newElements);
        // Reading the card back is not an error: no reader asks for a link the file has not made yet.
        EXPECT_EQ(second.errors, std::vector<std::string>{});
    }
}

// A card the unit has seen before is left as it is, even when its configuration is gone.
TEST(FactoryStateTest, AUsedCardIsNotLaidAgain) {
    Card card;
    std::filesystem::create_directories(card.Path() + "/mnt/mmc/Methods");
    const Seen seen = StartAndLook(Instruments()[0], card);
    EXPECT_FALSE(seen.laid);
    EXPECT_TRUE(card.Read(factory::kMethodFile).empty());
}

// The factory method, loaded on the second start as a PC loads the first of the method list, reads back as
// it was written and runs on its channel: every detector has its heater, the column heads for the start of
// its programme.
TEST(FactoryStateTest, TheFactoryMethodLoadsBackAndRuns) {
    Card card;
    StartAndLook(Instruments()[0], card);
    const std::string written = card.Read(factory::kMethodFile);
    simunit::SimUnitRig unit(Options(Instruments()[0], card));
    ASSERT_TRUE(unit.Start());
    ASSERT_TRUE(unit.DriveUntil(kStartedUp, kStartUpSeconds));
    CChromatograph& chrom = unit.Unit().chrom;
    CPanel& panel = unit.Unit().panel;
    const platform::FileSystem& files = unit.Platform().GetFiles();
    // A load is read on the card's worker and lands under the lock; `loaded` counts the loads that landed.
    int loaded = 0;
    // Read without the model's lock, as the unit itself now reads the card.
    EXPECT_EQ(MethodName(files, factory::kMethodIndex), factory::kMethodName);
    const auto countLoaded = [&loaded](const std::string& file) {
        EXPECT_EQ(std::string(kMethodsDir) + file, factory::kMethodFile);
        ++loaded;
    };
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        LoadMethodOfIndexOffLock(&files, panel, factory::kMethodIndex, METHOD_SLOT_WORK, countLoaded);
        EXPECT_EQ(loaded, 0);
    }
    ASSERT_TRUE(unit.RunUntil([&loaded] { return loaded == 1; }, 5));
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        PanelMethodParams params(panel);
        EXPECT_EQ(MethodFileText(factory::kMethodName, chrom, panel, params, METHOD_SLOT_WORK), written);
        LoadMethodOfIndexOffLock(&files, panel, factory::kMethodIndex, METHOD_SLOT_COMP1, countLoaded);
    }
    ASSERT_TRUE(unit.RunUntil([&loaded] { return loaded == 2; }, 5));
    ASSERT_TRUE(unit.ChannelCommandFromFirstPc(test_method::kRunMethod));
    unit.StepMillis(2000);
    EXPECT_FALSE(unit.Console().Contains("Detector without thermostat"));
    EXPECT_NE(unit.ChannelStage(), 0);
    const auto model = unit.TakeModel();
    ASSERT_TRUE(model.owns_lock());
    const CThermostat* column = unit.Unit().chrom.GetColumnSingleTherm()->GetThermostat();
    EXPECT_FLOAT_EQ(column->GetDesiredTemp(1), factory::kColumnStart);
}

}  // namespace factory_state_test
