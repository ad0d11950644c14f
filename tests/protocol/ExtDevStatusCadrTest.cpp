/*
 * Checks how `CollectExtDevStatusCadr` and `AddExtDevHexData` turn one external device into text
 * entries of a table for one PC connection. An entry can hold set points (names ending in `*`),
 * parameters, queued readings or received records as hex. The fixture places each device in the
 * model on port 1 with its own unique number. It then collects a single device into an emptied
 * table and reads the entries back by name. Each test fills a device's queues and collects one or
 * more frames. It then checks the entry names in order, their formatted values, and how much each
 * connection's queue still holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CollectRig.h"
#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/BON.h"
#include "accessories/CryoHub.h"
#include "accessories/DesorberPB.h"
#include "accessories/HydroSensor.h"
#include "accessories/Pyrolysis.h"
#include "accessories/TDesorber.h"
#include "protocol/ExtDevStatusCadr.h"

namespace ext_dev_status_test {

using collect_rig::Entries;
using collect_rig::Entry;
using collect_rig::ParamNames;
using Names = std::vector<std::string>;

// Accessories on port 1 of the model; the PC connection a frame is for is picked per call.
class ExtDevStatusTest : public collect_rig::CollectRig {
protected:
    // Makes a device of `kind` under `TYPE_ED` and adds it to the model. Unique numbers count up
    // from 300 on each call, so two devices placed in one test (as in the liquid sampler loop)
    // never share one.
    template <typename T>
    T& Place(uint16_t kind) {
        auto* device = collect_rig::Make<T>(TYPE_ED, kind);
        device->SetUniqueNumber(nextUnique++);
        device->SetPortNumber(1);
        chrom.AddExtDev(device);
        return *device;
    }
    // The entries for PC connection `connection` (0-2), from an emptied table.
    Names Frame(CExtDev& device, uint8_t connection = 0) {
        ClearTextCadr(table);
        CollectExtDevStatusCadr(panel, table, device, connection, static_cast<uint16_t>(connection + 1));
        return ParamNames(table);
    }
    // The values of the entry named `name` in the last frame; empty when it has none.
    std::vector<std::string> Values(const std::string& name) {
        // Returns the values of the first entry with that exact name. An entry that is present
        // with no values gives the same empty result as a missing one.
        for (const Entry& entry : Entries(table)) {
            if (entry.paramName == name) {
                return entry.values;
            }
        }
        return {};
    }
    // `Length` is the byte count, so `Record({})` gives a record of length 0, which the hex test
    // expects to go out as an empty string.
    static PeripheralCadr Record(std::vector<uint8_t> bytes) {
        PeripheralCadr record{};
        record.Length = static_cast<uint8_t>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), record.Data);
        return record;
    }

    // Each test gets a fresh fixture, so numbering restarts at 300 in every test.
    uint32_t nextUnique = 300;
};

// Readings are tenths. 1505 goes out as "150.5" and 800 as "80.0". Reading entries appear only
// after something was queued since the last frame.
TEST_F(ExtDevStatusTest, HeadspaceSamplerAddsThePressuresOnlyInModificationTwo) {
    auto& sampler = Place<CAVS>(EXT_DEV_HSS);
    sampler.SetModification(1);
    EXPECT_EQ(Frame(sampler), (Names{"P*", "PT*", "TT*", "P"}));
    sampler.AddMeasuredProbeTemp(1505);
    sampler.AddMeasuredTapTemp(800);
    // In modification 1 these pressures give no entry. After the switch to modification 2 they go
    // out as `PA` "1.2" and `PB` "3.4`, so the queued values outlast the switch.
    sampler.AddMeasuredPressure(0, 12);
    sampler.AddMeasuredPressure(1, 34);
    EXPECT_EQ(Frame(sampler), (Names{"P*", "PT*", "TT*", "P", "PT", "TT"}));
    EXPECT_EQ(Values("PT"), (std::vector<std::string>{"150.5"}));
    EXPECT_EQ(Values("TT"), (std::vector<std::string>{"80.0"}));

    // The temperatures are queued again because the frame above drained them for connection 0.
    sampler.SetModification(2);
    sampler.AddMeasuredProbeTemp(1505);
    sampler.AddMeasuredTapTemp(800);
    EXPECT_EQ(Frame(sampler), (Names{"P*", "PT*", "TT*", "PA*", "PB*", "P", "PT", "TT", "PA", "PB"}));
    EXPECT_EQ(Values("PA"), (std::vector<std::string>{"1.2"}));
    EXPECT_EQ(Values("PB"), (std::vector<std::string>{"3.4"}));
    // Every entry carries the device's name and number.
    for (const Entry& entry : Entries(table)) {
        EXPECT_EQ(entry.devName, "HSS");
        EXPECT_EQ(entry.devNumber, sampler.GetCompNumber());
    }
    // The first set point goes out with type letter "i" and the second with "f".
    EXPECT_EQ(Entries(table)[0].letter, "i");
    EXPECT_EQ(Entries(table)[1].letter, "f");
}

// Each connection keeps its own queue of readings. Collecting for connection 1 drains only that
// copy and leaves connections 0 and 2 untouched.
TEST_F(ExtDevStatusTest, ReadingsGoOutTenAFrameToTheirConnectionOnly) {
    auto& sampler = Place<CAVS>(EXT_DEV_HSS);
    for (uint32_t i = 0; i < 25; ++i) {
        sampler.AddMeasuredProbeTemp(i * 10);
    }
    // 25 readings at ten per frame give 10, then 10, then 5. The last one sent is 24 × 10 = 240
    // tenths, which is "24.0".
    for (size_t expected : {10u, 10u, 5u}) {
        Frame(sampler, 1);
        EXPECT_EQ(Values("PT").size(), expected);
    }
    EXPECT_EQ(Values("PT").back(), "24.0");
    // A fourth frame finds the queue for connection 1 empty, so the `PT` entry is left out
    // altogether.
    Frame(sampler, 1);
    EXPECT_TRUE(Values("PT").empty());
    EXPECT_EQ(sampler.GetProbeTempCount(0), 25u);
    EXPECT_EQ(sampler.GetProbeTempCount(2), 25u);
    // A connection beyond the three has no queue: only set points and parameters.
    EXPECT_EQ(Frame(sampler, 3), (Names{"P*", "PT*", "TT*", "P"}));
}

// The 30 readings of index 2 go out as `TIA`. The first frame carries 20 and the second the other
// 10; the first value, 100, reads "10.0". The parameter list follows the readings every time, and
// stands alone once the queue is empty.
TEST_F(ExtDevStatusTest, BonTakesTwentyReadingsAnEntry) {
    auto& bon = Place<CBON>(EXT_DEV_BON);
    for (uint32_t i = 0; i < 30; ++i) {
        bon.AddMeasuredValue(2, 100 + i);
    }
    const Names params = {"SNS", "LDA", "LDB", "LDC", "LDD", "RLS", "FA", "FB", "PS", "VA", "VB", "VC"};
    Names first = {"TIA"};
    first.insert(first.end(), params.begin(), params.end());
    EXPECT_EQ(Frame(bon), first);
    EXPECT_EQ(Values("TIA").size(), 20u);
    EXPECT_EQ(Values("TIA").front(), "10.0");
    Frame(bon);
    EXPECT_EQ(Values("TIA").size(), 10u);
    EXPECT_EQ(Frame(bon), params);
}

// Index 0 goes out as `TPL` and index 3 as `TIB`. The sign is kept even when the whole part is
// zero: -1 gives "-0.1", -50 gives "-5.0" and -2731 gives "-273.1".
TEST_F(ExtDevStatusTest, BonReadingsBelowZeroGoOutSigned) {
    auto& bon = Place<CBON>(EXT_DEV_BON);
    bon.AddMeasuredValue(0, -50);
    bon.AddMeasuredValue(0, -1);
    bon.AddMeasuredValue(3, -2731);
    Frame(bon);
    EXPECT_EQ(Values("TPL"), (std::vector<std::string>{"-5.0", "-0.1"}));
    EXPECT_EQ(Values("TIB"), (std::vector<std::string>{"-273.1"}));
}

// The manual model (the default here) sends `Pmt`, six set points and `Stage`, then readings. `TT`
// is in tenths, so 1234 gives "123.4". `FT` and `PT` print 1234 as "12.3", one decimal of
// hundredths.
TEST_F(ExtDevStatusTest, ThermalDesorberSetPointsOnlyForTheManualModelAndItsScaledReadings) {
    auto& desorber = Place<CTDesorber>(EXT_DEV_TDS);
    desorber.AddData(CTDesorber::kDataTT, 1234);
    desorber.AddData(CTDesorber::kDataFT, 1234);
    desorber.AddData(CTDesorber::kDataPT, 1234);
    EXPECT_EQ(Frame(desorber), (Names{"Pmt", "TT*", "BT*", "RT*", "LT*", "FT*", "PT*", "Stage", "TT", "FT", "PT"}));
    EXPECT_EQ(Values("TT"), (std::vector<std::string>{"123.4"}));
    EXPECT_EQ(Values("FT"), (std::vector<std::string>{"12.3"}));
    EXPECT_EQ(Values("PT"), (std::vector<std::string>{"12.3"}));

    // In automatic mode the set points and `Stage` drop out. The main user is set to 1 to match
    // connection 0 + 1, so the queued record goes out as `C` between `Pmt` and the `BT` reading.
    desorber.SetAuto();
    desorber.AddData(CTDesorber::kDataBT, 10);
    desorber.AddReceivedData(Record({1, 2}));
    panel.Connections().SetMainUser(1);
    EXPECT_EQ(Frame(desorber), (Names{"Pmt", "C", "BT"}));
}

// Measured value 0 picks the mode. Modes 0, 1 and 5 add the first group, mode 2 adds the second,
// and modes 3 and 4 add both in that order. `Md` and `CIN` always lead.
TEST_F(ExtDevStatusTest, DesorberModeChoosesItsParameterGroups) {
    struct Case {
        uint16_t mode;
        Names names;
    };
    const Names first = {"BKS", "HIS", "PT", "IT*"};
    const Names second = {"HUS", "CUS", "ZT", "UZ*", "LT*"};
    const auto join = [](Names a, const Names& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {0, join({"Md", "CIN"}, first)},
        {1, join({"Md", "CIN"}, first)},
        {2, join({"Md", "CIN"}, second)},
        {3, join(join({"Md", "CIN"}, first), second)},
        {4, join(join({"Md", "CIN"}, first), second)},
        {5, join({"Md", "CIN"}, first)},
    };
    auto& desorber = Place<CDesorberPB>(EXT_DEV_DES);
    for (const Case& c : cases) {
        desorber.SetMeasuredValue(0, c.mode);
        EXPECT_EQ(Frame(desorber), c.names) << "mode " << c.mode;
    }
    // The queued reading 253 at index 3 adds `IT` "25.3" after the first group, in mode 0.
    desorber.PushReading(3, 253);
    desorber.SetMeasuredValue(0, 0);
    EXPECT_EQ(Frame(desorber), join(join({"Md", "CIN"}, first), {"IT"}));
    EXPECT_EQ(Values("IT"), (std::vector<std::string>{"25.3"}));
}

// `CTM` is seconds as hours, minutes and seconds: 3725 = 1 h 2 min 5 s, which is "01:02:05". `CH`
// prints 6000 differently for each unit code (1, 2 and 0). `CA` reads 0x1FFFF as the signed count
// -1.
TEST_F(ExtDevStatusTest, HydrogenSensorPrintsTimeConcentrationByUnitAndSignedCount) {
    auto& sensor = Place<CHydroSensor>(EXT_DEV_HS);
    struct Case {
        uint8_t units;
        const char* text;
    };
    for (const Case c : {Case{1, "0.6"}, Case{2, "15"}, Case{0, "6000"}}) {
        sensor.SetMeasUnits(c.units);
        sensor.SetMeasuredValue(0, 3725);
        sensor.SetMeasuredValue(1, 6000);
        sensor.SetMeasuredValue(2, 0x1FFFF);
        EXPECT_EQ(Frame(sensor), (Names{"CTM", "CH", "CA"}));
        EXPECT_EQ(Values("CTM"), (std::vector<std::string>{"01:02:05"}));
        EXPECT_EQ(Values("CH"), (std::vector<std::string>{c.text})) << "unit " << int(c.units);
        EXPECT_EQ(Values("CA"), (std::vector<std::string>{"-1"}));
    }
    // Each value goes out once per setting. With nothing set since the last frame, the sensor adds
    // no entries.
    EXPECT_TRUE(Frame(sensor).empty());
}

// The reading 253 reads "25.3". 0xFFFFFFFF is taken as unsigned, so its text carries no minus
// sign.
TEST_F(ExtDevStatusTest, CryoHubReadingIsUnsignedTenths) {
    auto& hub = Place<CCryoHub>(EXT_DEV_CHB);
    hub.AddComputerData(0, 253);
    hub.AddComputerData(0, 0xFFFFFFFFu);
    EXPECT_EQ(Frame(hub), (Names{"T*", "CPA", "CPB", "CPC", "CPD", "LN", "Stage", "HU", "TU", "SW", "T"}));
    const std::vector<std::string> values = Values("T");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], "25.3");
    EXPECT_NE(values[1][0], '-');
}

TEST_F(ExtDevStatusTest, LiquidSamplerSendsItsMethodEntriesOnlyWhenMethodControlled) {
    for (uint16_t kind : {EXT_DEV_AS, EXT_DEV_ASD}) {
        // A new sampler is placed on each pass. The one from the pass before stays in the model,
        // but `Frame` collects only the device it is given.
        auto& sampler = Place<CALS>(kind);
        sampler.AddReceivedData(Record({0x0A, 0xFF, 0x10}));
        panel.Connections().SetMainUser(1);
        // Without method control, only the queued record goes out, as `C`.
        EXPECT_EQ(Frame(sampler), (Names{"C"}));
        sampler.SetMethodControlled();
        sampler.AddReceivedData(Record({0x0A}));
        // Once method controlled, set point, `V` and `P` lead. The record queued in the meantime
        // goes out as `C`, and the next frame no longer has it.
        EXPECT_EQ(Frame(sampler), (Names{"P*", "V", "P", "C"}));
        EXPECT_EQ(Frame(sampler), (Names{"P*", "V", "P"}));
    }
}

// The gas sampler's tap reading of 1000 tenths goes out as "100.0", under the device name "GAS". A
// pyrolysis device adds nothing at all.
TEST_F(ExtDevStatusTest, GasSamplerAndKindsWithoutAList) {
    auto& gas = Place<CAGS>(EXT_DEV_GAS);
    gas.AddMeasuredTapTemp(1000);
    EXPECT_EQ(Frame(gas), (Names{"P*", "TT*", "P", "TT"}));
    EXPECT_EQ(Values("TT"), (std::vector<std::string>{"100.0"}));
    EXPECT_EQ(Entries(table)[0].devName, "GAS");
    auto& pyrolyser = Place<CPyrolysis>(EXT_DEV_PYR);
    EXPECT_TRUE(Frame(pyrolyser).empty());
}

// With the table already at capacity, the collector adds nothing and the tap reading stays queued
// for connection 0, to go out in a later frame.
TEST_F(ExtDevStatusTest, FullTableKeepsTheReadingsQueued) {
    auto& gas = Place<CAGS>(EXT_DEV_GAS);
    gas.AddMeasuredTapTemp(1000);
    ClearTextCadr(table);
    FillTable(kTextCadrCapacity);
    CollectExtDevStatusCadr(panel, table, gas, 0, 1);
    EXPECT_EQ(table.CadrCount(), kTextCadrCapacity);
    EXPECT_EQ(gas.GetComputerDataCount(0), 1u);
}

// The main user is 2, so the call whose last argument is 1 adds nothing and both records wait. The
// call with 2 adds one `C` entry of type "s", with one lowercase hex string per record: {0x0A,
// 0xFF, 0x10} gives "0aff10" and the empty record gives "".
TEST_F(ExtDevStatusTest, HexDataGoesToTheMainUserTenRecordsAtATime) {
    auto& sampler = Place<CALS>(EXT_DEV_AS);
    sampler.AddReceivedData(Record({0x0A, 0xFF, 0x10}));
    sampler.AddReceivedData(Record({}));
    panel.Connections().SetMainUser(2);
    ClearTextCadr(table);
    // Another connection than the main user's: nothing, and the records wait.
    AddExtDevHexData("AS", 2, panel, table, sampler, 0, 1);
    EXPECT_EQ(table.CadrCount(), 0);
    EXPECT_EQ(sampler.GetReceivedDataCount(), 2u);
    AddExtDevHexData("AS", 2, panel, table, sampler, 1, 2);
    EXPECT_EQ(Entries(table), (std::vector<Entry>{{"AS", 2, "C", "s", {"0aff10", ""}}}));

    for (uint8_t i = 0; i < 10; ++i) {
        sampler.AddReceivedData(Record({i}));
    }
    // The queue holds ten records: the eleventh and twelfth are refused by it.
    sampler.AddReceivedData(Record({0xEE}));
    ClearTextCadr(table);
    AddExtDevHexData("AS", 2, panel, table, sampler, 1, 2);
    // The ten records fill a single entry, and afterwards the queue is empty, so 0xEE was never
    // held.
    ASSERT_EQ(table.CadrCount(), 1);
    EXPECT_EQ(table.Cadr(0).ValuesCount, 10u);
    EXPECT_EQ(sampler.GetReceivedDataCount(), 0u);
    // Records queued after the drain go out in the order they came: "01", then "02".
    sampler.AddReceivedData(Record({0x01}));
    sampler.AddReceivedData(Record({0x02}));
    ClearTextCadr(table);
    AddExtDevHexData("AS", 2, panel, table, sampler, 1, 2);
    EXPECT_EQ(Entries(table), (std::vector<Entry>{{"AS", 2, "C", "s", {"01", "02"}}}));
}

}  // namespace ext_dev_status_test
