// The counters file: counters of present elements, the kept counters of missing ones, and the learned
// cooling and DAC tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "control/PanelRig.h"
#include "files/IniText.h"
#include "files/StartupFiles.h"
#include "regulation/Detector.h"
#include "regulation/DetectorSubtype.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"
#include "files/UnitSaves.h"

namespace counters_file_test {
namespace {

// Checks how the counters file Archs/3.ini is read into the model and written back. ReadCounters
// matches each section to a present tap, detector, channel, thermostat or regulator by its number;
// a section with no matching element has its counter kept in the panel's records. SaveCounters
// writes the present elements first, then the kept ones. Each test builds the model through the
// helpers below, plants a file with Write, reads it, and checks both the model and the text that
// Saved produces.
constexpr const char* kCounters = "/mnt/mmc/Archs/3.ini";

class CountersFileTest : public panel_rig::PanelRig {
protected:
    void SetUp() override {
        PanelRig::SetUp();
        // SaveCounters takes only the panel, so the panel must be wired to the test's file system
        // to reach the card.
        panel.Wiring().fileSystem = files.get();
        // The save writes into this folder, so it is made before any test runs.
        ASSERT_TRUE(files->MakeDirectories("/mnt/mmc/Archs"));
    }
    CTap& Tap(uint8_t physical) {
        auto* tap = model_rig::Make<CTap>(TYPE_TAP, 0);
        tap->SetPhysicalNumber(physical);
        chrom.AddTap(tap);
        return *tap;
    }
    CDetector& Detector(uint16_t subtype, uint32_t boardUnique) {
        // release takes the detector out of its unique_ptr, so the pointer stays valid after this
        // helper returns and can be handed to the model.
        CDetector* detector = CreateDetector(subtype).release();
        detector->SetUniqueNumber(boardUnique);
        chrom.AddDetector(detector);
        return *detector;
    }
    void Write(const std::string& text) { ASSERT_TRUE(files->ReplaceFile(kCounters, text)); }
    std::string Saved() {
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
        // that return void.
        EXPECT_TRUE(SaveCounters(panel));
        std::string text;
        EXPECT_TRUE(ReadUnitFile(*files, kCounters, text));
        return text;
    }
};

TEST_F(CountersFileTest, CountsOfMissingTapsAreKeptAndWrittenBackAfterThePresentOnes) {
    // The present tap holds 15, so the test can see the file's 44 replace it.
    Tap(1).SetCounter(15);
    Write("[TAP]\nPhysicalNumber=3\nCounter=120\n\n[TAP]\nPhysicalNumber=7\nCounter=9\n\n"
          "[TAP]\nPhysicalNumber=1\nCounter=44\n\n[VALVE]\nPhysicalNumber=8\nCounter=5\n\n");
    ReadCounters(*files, chrom, panel);
    EXPECT_TRUE(console.Contains("Tap don't finded (number = 3)\n"));
    EXPECT_TRUE(console.Contains("Tap finded (number = 1) tempNumber = "));
    // Tap 1 is present and takes 44 from its section; tap 3 is absent, so its 120 is kept in the
    // records under its physical number.
    EXPECT_EQ(chrom.GetTap(0)->GetCounter(), 44u);
    EXPECT_EQ(panel.Records().GetTapCounter(3), 120);

    const std::string text = Saved();
    const size_t present = text.find("[TAP]\nPhysicalNumber=1\nCounter=44\n\n");
    const size_t kept = text.find("[TAP]\nPhysicalNumber=3\nCounter=120\n\n");
    ASSERT_NE(present, std::string::npos);
    ASSERT_NE(kept, std::string::npos);
    // Present elements come before kept ones in the written file.
    EXPECT_LT(present, kept);
    // Beyond the first six outputs too: a wear count is never dropped while its tap is away.
    EXPECT_NE(text.find("[TAP]\nPhysicalNumber=7\nCounter=9\n\n"), std::string::npos);
    // A kept counter of another element kind, the valve, is written back as well.
    EXPECT_NE(text.find("[VALVE]\nPhysicalNumber=8\nCounter=5\n\n"), std::string::npos);
    // rfind from position 0 can only match at the very start, so the file must open with its ARCH
    // header naming itself.
    EXPECT_EQ(text.rfind("[ARCH]\nName=3.ini\n\n", 0), 0u);
}

TEST_F(CountersFileTest, OnlyAPhotoIonisationDetectorTakesItsCounter) {
    // 0x7001 and 0x7002 are 28673 and 28674 in decimal, the form the file uses.
    CDetector& pid = Detector(DET_PID, 0x7001);
    Detector(DET_FID, 0x7002);
    Write("[DETECTOR]\nUniqueNumber=28673\nCounter=31\n\n[DETECTOR]\nUniqueNumber=28674\nCounter=32\n\n");
    ReadCounters(*files, chrom, panel);
    // Only the PID takes its counter from its section; the FID's section is kept in the records
    // together with its board number.
    EXPECT_EQ(dynamic_cast<CPID&>(pid).GetCounter(), 31u);
    EXPECT_EQ(panel.Records().GetKeptDetectorCounter(1).BoardUniqueNumber, 0x7002u);
    EXPECT_EQ(panel.Records().GetKeptDetectorCounter(1).Counter, 32);

    // The present PID is written from itself, the present FID neither way.
    const std::string text = Saved();
    EXPECT_NE(text.find("[DETECTOR]\nUniqueNumber=28673\nCounter=31\n\n"), std::string::npos);
    EXPECT_EQ(text.find("28674"), std::string::npos);
}

TEST_F(CountersFileTest, KeptBoardNumberWithTheHighBitRoundTrips) {
    // 3000000000 is above the largest signed 32-bit value.
    Write("[DETECTOR]\nUniqueNumber=3000000000\nCounter=12\n\n");
    ReadCounters(*files, chrom, panel);
    EXPECT_TRUE(console.Contains("Detector don't finded (number = 3000000000)\n"));
    const std::string text = Saved();
    // The kept number is written as a signed 32-bit value: 3000000000 - 4294967296 = -1294967296.
    EXPECT_NE(text.find("[DETECTOR]\nUniqueNumber=-1294967296\nCounter=12\n\n"), std::string::npos);

    // A PID with that board number now appears and the written text is read again, so the signed
    // form must map back to the unsigned 3000000000 for the PID to take its 12.
    Detector(DET_PID, 3000000000u);
    CountersFileTest::Write(text);
    ReadCounters(*files, chrom, panel);
    EXPECT_EQ(dynamic_cast<CPID&>(*chrom.GetDetector(0)).GetCounter(), 12u);
}

TEST_F(CountersFileTest, CoolingRowsInUseAndAllDacRows) {
    auto* oven = model_rig::Make<CThermostat>(TYPE_THERM, 0);
    oven->SetHeaterNumber(2);
    chrom.AddThermostat(oven);
    auto* regulator = model_rig::Make<CRegulator>(TYPE_REG, 0);
    regulator->SetBoardNumber(1);
    regulator->SetNumberOnBoard(3);
    chrom.AddRegulator(regulator);
    // The thermostat is matched by heater number 2 and the regulator by 259, which is 1 × 256 + 3
    // for board 1, number 3 on the board.
    Write("[THERMOSTAT]\nPhysicalNumberWithBoard=2\nCoolTableValue5=50\nCoolTableDiff5=-4\nCoolTableKoef5=7\n"
          "CoolTableCool5=3\nCoolTableWeight5=1\nCoolTableValue6=60\nCoolTableCool300=9\nCoolTableCool100=9\n\n"
          "[REGULATOR]\nPhysicalNumberWithBoard=259\nDACTableValue19=800\nDACTableDAC19=-1\nDACTableDAC20=5\n\n");
    ReadCounters(*files, chrom, panel);
    EXPECT_EQ(oven->GetCoolTableDiff(5), -4);
    EXPECT_EQ(oven->GetCoolTableValue(6), 60);
    // A row past the table is not wrapped onto another.
    EXPECT_EQ(oven->GetCoolTableCool(44), 0);
    EXPECT_EQ(regulator->GetGasChannel(0).GetDacTableValue(19), 800u);
    // The DAC value -1 read into an unsigned field gives all 32 bits set.
    EXPECT_EQ(regulator->GetGasChannel(0).GetDacTableDac(19), 0xFFFFFFFFu);
    // The reader reports fgets returning NULL, which happens once the text runs out.
    EXPECT_TRUE(console.Contains("ReadCounters: fgets NULL\n"));

    const std::string text = Saved();
    EXPECT_NE(text.find("CoolTableValue5=50\nCoolTableDiff5=-4\nCoolTableKoef5=7\nCoolTableCool5=3\n"
                        "CoolTableWeight5=1\n"),
              std::string::npos);
    // Row 6 is not written back, even though it was read with the value 60. Row 5 is written, with
    // all five of its fields.
    EXPECT_EQ(text.find("CoolTableValue6="), std::string::npos);
    // Every DAC row is written, starting with row 0 and its zero value. Row 19 keeps its -1 and is
    // written with a weight of 0.
    EXPECT_NE(text.find("[REGULATOR]\nPhysicalNumberWithBoard=259\nDACTableValue0=0\n"), std::string::npos);
    EXPECT_NE(text.find("DACTableValue19=800\nDACTableDAC19=-1\nDACTableWeight19=0\n\n"), std::string::npos);
}

TEST_F(CountersFileTest, ChannelCountersAndAMissingFile) {
    Channel(0).SetCounter(17);
    Saved();
    // Saving has put 17 in the file; the counter is cleared so that only the read can restore it.
    Channel(0).SetCounter(0);
    ReadCounters(*files, chrom, panel);
    EXPECT_EQ(Channel(0).GetCounter(), 17u);
    EXPECT_TRUE(console.Contains("Channel finded (number = 0) tempNumber = 100\n"));

    // With the file removed, reading leaves the present counter of 5 untouched.
    std::filesystem::remove(*files->Resolve(kCounters));
    Channel(0).SetCounter(5);
    ReadCounters(*files, chrom, panel);
    EXPECT_EQ(Channel(0).GetCounter(), 5u);
}

TEST_F(CountersFileTest, WithoutTheModelNothingIsSaved) {
    // This panel is wired only to the file system, with no model, so SaveCounters refuses and logs
    // that the data is empty.
    CPanel bare;
    bare.Wiring().fileSystem = files.get();
    EXPECT_FALSE(SaveCounters(bare));
    EXPECT_TRUE(console.Contains("SaveCounters:RUN\nSaveCounters don't saved: Data empty\n"));
}

}  // namespace
}  // namespace counters_file_test
