// The whole simulated unit with two PCs, the serial line's and a TCP one: an analysis the data saver saved
// comes back after "RLA" record by record as "RS" entries, and the scheme file reaches the PC that asked for it.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "control/SimUnitRig.h"
#include "control/TestMethod.h"
#include "link/ExtPanel.h"
#include "model/Channel.h"
#include "pcclient/PcClient.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace restore_scheme_scenario_test {
namespace {

constexpr uint32_t kShortAnalysis = 2500;  // hundredths

// Each record of a data file as "RS" carries it: its values' "%1.5f" texts, joined, by unique number.
std::multimap<uint32_t, std::string> RecordsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::multimap<uint32_t, std::string> records;
    for (size_t at = 0; at + 8 <= bytes.size();) {
        const uint32_t unique = (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
                                (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
        const size_t count = bytes[at + 7];
        std::string joined;
        for (size_t k = 0; k < count && at + 8 + 4 * k + 4 <= bytes.size(); ++k) {
            const uint8_t* p = &bytes[at + 8 + 4 * k];
            const uint32_t bits = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
            float value = 0.0f;
            std::memcpy(&value, &bits, sizeof value);
            char text[64];
            std::snprintf(text, sizeof text, "%1.5f", static_cast<double>(value));
            joined += (k == 0 ? "" : ",") + std::string(text);
        }
        records.emplace(unique, joined);
        at += 8 + 4 * count;
    }
    return records;
}

// What one PC received, taken in as the unit's time moves.
struct PcSide {
    explicit PcSide(pcclient::StreamClient client) : pc(std::move(client)) {}
    void Read() {
        while (std::optional<pcclient::Bytes> body = pc.ReceiveBody(0)) {
            if (std::optional<std::vector<pcclient::Entry>> entries = pcclient::ParseEntries(*body)) {
                for (pcclient::Entry& entry : *entries) {
                    uploaded = uploaded || (entry.device == "N" && entry.param == "CF");
                    if (entry.param == "RS" || entry.param == "MSX") {
                        received.push_back(std::move(entry));
                    }
                }
            }
        }
    }
    std::vector<const pcclient::Entry*> Of(const std::string& param) const {
        std::vector<const pcclient::Entry*> found;
        for (const pcclient::Entry& entry : received) {
            if (entry.param == param) {
                found.push_back(&entry);
            }
        }
        return found;
    }
    pcclient::StreamClient pc;
    std::vector<pcclient::Entry> received;
    bool uploaded = false;  // the connection's full upload has ended
};

// Drives channel 0 through one analysis of the test method cut to 25 s, as a PC runs it.
void RunShortAnalysis(simunit::SimUnitRig& unit) {
    CChromatograph& chrom = unit.Unit().chrom;
    CChannel& channel = chrom.GetChannel(0);
    CDetector* fid = nullptr;
    CThermostat* column = nullptr;
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        ASSERT_EQ(test_method::WriteTestMethod(chrom, unit.Unit().panel), "");
        for (uint8_t slot : {uint8_t{0}, uint8_t{test_method::kFromFirstPc}}) {
            channel.GetMethod(slot).GetAnalysisTime().Set(kShortAnalysis);
        }
        fid = chrom.GetDetectorByBoardUniqueNumber(test_method::kFid);
        column = chrom.GetColumnSingleTherm()->GetThermostat();
        ASSERT_NE(fid, nullptr);
    }
    ASSERT_TRUE(unit.ChannelCommandFromFirstPc(test_method::kRunMethod));
    ASSERT_TRUE(unit.RunUntil([&] { return fid->GetCurrentValue() > 0.0f; }, 10));
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        fid->SaveSignalLevel();
    }
    ASSERT_TRUE(unit.RunUntil(
        [&] { return fid->GetThermostat()->GetTemperature() >= 249.0f && column->GetTemperature() >= 59.0f; },
        600));
    ASSERT_TRUE(unit.RunUntil([&] { return static_cast<CPID*>(fid)->IsFlameOn(); }, 1200));
    ASSERT_TRUE(unit.RunUntil([&] { return channel.GetStage() == STAGE_WAIT_START; }, 120));
    ASSERT_TRUE(unit.ChannelCommandFromFirstPc(test_method::kStart));
    ASSERT_TRUE(unit.RunUntil([&] { return channel.GetStage() == STAGE_READY; }, 120));
    ASSERT_TRUE(unit.ChannelCommandFromFirstPc(test_method::kStart));
    ASSERT_TRUE(unit.RunUntil([&] { return channel.GetStage() == STAGE_ANALYSIS; }, 1));
    ASSERT_TRUE(unit.RunUntil([&] { return channel.GetStage() != STAGE_ANALYSIS; }, 40));
    // The saver's next round writes the rest and closes the file.
    unit.Step(31000000);
}

TEST(RestoreSchemeScenario, SavedDataComeBackAfterRlaAndTheSchemeGoesToThePcThatAskedOnly) {
    simunit::SimUnitRig unit;
    ASSERT_TRUE(unit.Start());
    ASSERT_TRUE(unit.DriveUntil("RUN: RemoveElements() ", 120));
    RunShortAnalysis(unit);
    if (HasFatalFailure()) {
        return;
    }
    std::string saved;
    int channelNumber = 0;
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CChannel& channel = unit.Unit().chrom.GetChannel(0);
        EXPECT_EQ(channel.IsDetSaveFileOpened(), 0);
        saved = channel.GetLastDetSaveFileName();
        channelNumber = channel.GetCompNumber();
    }
    ASSERT_FALSE(saved.empty());
    const std::multimap<uint32_t, std::string> records = RecordsOf(unit.DataPath("/mnt/mmc/Data/" + saved + ".cnt"));
    ASSERT_GE(records.size(), 2u);

    // Ten bytes of scheme on the card.
    std::filesystem::create_directories(unit.DataPath("/mnt/mmc/Scheme"));
    {
        std::ofstream scheme(unit.DataPath("/mnt/mmc/Scheme/1.sch"), std::ios::binary);
        for (char b = 1; b <= 10; ++b) {
            scheme.put(b);
        }
    }

    // The serial line's PC is served first in each send cycle, the TCP one after it.
    platform::sim::SimSerialPorts& serial = unit.Platform().SimulatedSerialPorts();
    serial.SetDsr(CExtPanel::kPortNames[CExtPanel::kRsPort], true);
    PcSide first(pcclient::StreamClient(serial.FarEnd(CExtPanel::kPortNames[CExtPanel::kRsPort])));
    PcSide second(unit.ConnectTcpPc(120));
    ASSERT_TRUE(second.pc.Connected());
    unit.SetStepHook([&] {
        first.Read();
        second.Read();
    });
    ASSERT_TRUE(unit.RunUntil([&] { return first.uploaded && second.uploaded; }, 300));

    // The restore: every record once, over whichever connections read them, then the request ends.
    ASSERT_TRUE(first.pc.SendEntries({{"H", channelNumber, "RLA", 'i', {"1"}}}));
    ASSERT_TRUE(unit.RunUntil(
        [&] {
            CChannel& channel = unit.Unit().chrom.GetChannel(0);
            return channel.IsRestoreRequest() == 0 && first.Of("RS").size() + second.Of("RS").size() > 0;
        },
        120));
    unit.Step(1000000);
    std::multimap<std::string, std::string> got;
    for (const PcSide* side : {&first, &second}) {
        for (const pcclient::Entry* entry : side->Of("RS")) {
            EXPECT_EQ(entry->type, 'f');
            std::string joined;
            for (size_t k = 0; k < entry->values.size(); ++k) {
                joined += (k == 0 ? "" : ",") + entry->values[k];
            }
            got.emplace(entry->device, joined);
        }
    }
    std::multimap<std::string, std::string> expected;
    for (const auto& [unique, joined] : records) {
        expected.emplace(unique == test_method::kFid ? "FID" : "TCD", joined);
    }
    // The two connections read records in turn, so compare them regardless of which one read first.
    std::vector<std::pair<std::string, std::string>> gotSorted(got.begin(), got.end());
    std::vector<std::pair<std::string, std::string>> expectedSorted(expected.begin(), expected.end());
    std::sort(gotSorted.begin(), gotSorted.end());
    std::sort(expectedSorted.begin(), expectedSorted.end());
    EXPECT_EQ(gotSorted, expectedSorted);
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        EXPECT_EQ(unit.Unit().chrom.GetChannel(0).IsRestoreFileOpened(), 0);
    }

    // The scheme: one "MSX" entry, to the PC that asked.
    ASSERT_TRUE(first.pc.SendEntries({{"N", 1, "SCGet", 'i', {"1"}}}));
    ASSERT_TRUE(unit.RunUntil([&] { return !first.Of("MSX").empty(); }, 10));
    unit.Step(3000000);
    ASSERT_EQ(first.Of("MSX").size(), 1u);
    EXPECT_EQ(first.Of("MSX")[0]->type, 'b');
    const std::string scheme("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A");
    EXPECT_EQ(first.Of("MSX")[0]->values, std::vector<std::string>{scheme});
    EXPECT_TRUE(second.Of("MSX").empty());
    unit.SetStepHook({});
}

}  // namespace
}  // namespace restore_scheme_scenario_test
