// The chromatograph's own rows: the instrument-wide settings, the ambient calibrations and the panel settings
// reached through the chromatograph element.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bus/Adapter.h"
#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "instrument/Panel.h"
#include "control/PanelRig.h"
#include "model/Chromatograph.h"
#include "params/ParamAccess.h"
#include "platform/BusDevice.h"
#include "platform/Mutex.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "regulation/Thermostat.h"

namespace {

constexpr uint32_t kWorkMode = 54;
constexpr uint32_t kTimeFailWait = 55;
constexpr uint32_t kSoundKeyboard = 63;
constexpr uint32_t kChromCalibration = 86;
constexpr uint32_t kTempCalibration = 112;
constexpr uint32_t kChromEP = 85;
constexpr uint32_t kDACValue = 97;
constexpr uint32_t kModel = 113;
constexpr uint32_t kAdjustTime = 104;
constexpr uint32_t kMaxCompConnections = 107;
constexpr uint32_t kAuxDev = 95;
constexpr uint32_t kMethodLoadMode = 115;
constexpr uint32_t kMethodName = 81;
constexpr uint32_t kAutoLoadName = 61;
// kSMC is a feature row, which reads 1 only for sub-index 1.
constexpr uint32_t kSMC = 1423;

class ChromatographParamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel.Wiring().chrom = &chrom;
        panel.Wiring().deviceList = &boards;
    }

    uint32_t Number() const { return chrom.GetUniqueNumber(); }
    void Set(uint32_t param, const ParamValue& value, uint32_t sub = 0, uint32_t addrClass = METHOD_SLOT_WORK) {
        // Every write uses kSourceUnit as its source and, by default, the work slot with sub-index
        // 0.
        SetParametr(panel, addrClass, Number(), param, sub, value, kSourceUnit);
    }
    std::string Get(uint32_t param, uint32_t sub = 0, uint32_t addrClass = METHOD_SLOT_WORK) {
        std::string out = "stale";
        return GetParametr(panel, addrClass, Number(), param, sub, out, kSourceUnit);
    }
    template <typename Board>
    Board& AddGasBoard(uint16_t kind, uint32_t equal, float rawPressure) {
        auto board = std::make_unique<Board>(bus, 0, busMutex, hub);
        board->SetType(kind);
        board->SetEqualNumber(equal);
        board->SetAtmPressure(rawPressure);
        Board& ref = *board;
        boards.push_back(std::move(board));
        return ref;
    }
    std::vector<ParamAddress> Drain() { return panel_rig::Drain(panel); }

    platform::sim::CaptureConsole console;
    platform::AbsentBusDevice bus;
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    CAdapter hub;
    DeviceList boards;
    CChromatograph chrom;
    CPanel panel;
};

TEST_F(ChromatographParamsTest, TimeFailWaitIsHeldWithinFiveToOneHundredTwentySeconds) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0", "5"}, {"5", "5"}, {"6", "6"}, {"120", "120"}, {"121", "120"}, {"x", "5"}, {"99999999999", "120"}};
    for (const auto& [text, back] : cases) {
        Set(kTimeFailWait, ParamValue::Text(text));
        EXPECT_EQ(Get(kTimeFailWait), back) << text;
        // The chromatograph keeps the value times 100, so "120" is stored as 12000.
        EXPECT_EQ(chrom.GetTimeFailWait().Get(), std::stoul(back) * 100) << text;
    }
}

TEST_F(ChromatographParamsTest, SmallSettingsKeepTheirRanges) {
    Set(kSoundKeyboard, ParamValue::Byte(7));
    // Any nonzero byte is stored as 1.
    EXPECT_EQ(chrom.GetSoundKeyboard(), 1);
    Set(kModel, ParamValue::Byte(42));
    Set(kModel, ParamValue::Byte(100));
    // Model 100 is refused and the row keeps the 42 written before it.
    EXPECT_EQ(Get(kModel), "42");
    panel.Connections().SetMethodLoadMode(2);
    Set(kMethodLoadMode, ParamValue::Byte(3));
    // An out-of-range mode 3 does not keep the earlier 2; it resets the mode to 0.
    EXPECT_EQ(panel.Connections().GetMethodLoadMode(), 0);
    for (const auto& [text, stored] : std::vector<std::pair<std::string, int>>{{"0", 1}, {"45", 30}, {"300", 30}}) {
        Set(kAdjustTime, ParamValue::Text(text));
        // Adjust time is held to 1..30: 0 gives 1, while 45 and 300 give 30.
        EXPECT_EQ(chrom.GetAdjustTime(), stored) << text;
    }
    for (const char* text : {"0", "3"}) {
        Set(kMaxCompConnections, ParamValue::Text("1"));
        Set(kMaxCompConnections, ParamValue::Text(text));
        // Whatever the earlier "1" left, both 0 and 3 end with the row reading 2.
        EXPECT_EQ(Get(kMaxCompConnections), "2") << text;
    }
}

TEST_F(ChromatographParamsTest, NotANumberNeverReachesTheDacOrTheOffsets) {
    chrom.GetAmbientStore().PushPressure(100.0f);
    Set(kDACValue, ParamValue::Text("2.5"));
    Set(kChromCalibration, ParamValue::Text("101.5"));
    // NaN and infinity are refused by the DAC, pressure and temperature rows, so the earlier 2.5
    // and 101.5 stay and the temperature offset stays 0.
    Set(kDACValue, ParamValue::Text("nan"));
    Set(kChromCalibration, ParamValue::Text("nan"));
    Set(kTempCalibration, ParamValue::Text("inf"));
    EXPECT_EQ(Get(kDACValue), "2.5");
    // The EP row reads the calibrated pressure, 101.5, with three decimals.
    EXPECT_EQ(Get(kChromEP), "101.500");
    EXPECT_FLOAT_EQ(chrom.GetAmbientStore().GetTemperatureOffset(), 0.0f);
}

TEST_F(ChromatographParamsTest, PressureCalibrationReachesEveryGasBoardWithANotice) {
    chrom.GetAmbientStore().PushPressure(100.0f);
    auto& module = AddGasBoard<CGasModule>(kBoardGasModule, 4, 99.0f);
    auto& regulator = AddGasBoard<CFuncRegulator>(kBoardFuncRegulator, 2, 98.0f);

    Set(kChromCalibration, ParamValue::Text("101"));
    EXPECT_EQ(Get(kChromCalibration), "101.000");
    // Each board is offset by the target minus its own raw pressure: 101 − 99 = 2 for the gas
    // module and 101 − 98 = 3 for the regulator.
    EXPECT_FLOAT_EQ(module.GetCalibration(), 2.0f);
    EXPECT_FLOAT_EQ(regulator.GetCalibration(), 3.0f);

    Set(kChromCalibration, ParamValue::Text("120"));  // the offsets stop at their limit
    // 120 − 100 would need 20, but the offset is held at 10.
    EXPECT_FLOAT_EQ(chrom.GetAmbientStore().GetPressureOffset(), 10.0f);

    // The queue is drained so that only the notices of the reset below are compared.
    Drain();
    Set(kChromCalibration, ParamValue::Text("0.005"));  // near zero resets instead of calibrating
    EXPECT_FLOAT_EQ(chrom.GetAmbientStore().GetPressureOffset(), 0.0f);
    EXPECT_FLOAT_EQ(module.GetCalibration(), 0.0f);
    EXPECT_FLOAT_EQ(regulator.GetCalibration(), 0.0f);
    // The reset queues one notice per gas board, by board type and equal number, and then the
    // chromatograph's own, in that order.
    const std::vector<ParamAddress> expected = {
        {TYPE_GM, 4, kChromCalibration, 0}, {TYPE_FR, 2, kChromCalibration, 0}, {0, Number(), kChromCalibration, 0}};
    EXPECT_EQ(Drain(), expected);
}

TEST_F(ChromatographParamsTest, TemperatureCalibrationSetsAndResetsTheOffset) {
    chrom.GetAmbientStore().PushTemperature(20.0f);
    Set(kTempCalibration, ParamValue::Text("23"));
    // With an ambient reading of 20, the calibration to 23 reads back as 23.000; a target of 0
    // resets the offset instead.
    EXPECT_EQ(Get(kTempCalibration), "23.000");
    Set(kTempCalibration, ParamValue::Text("0"));
    EXPECT_FLOAT_EQ(chrom.GetAmbientStore().GetTemperatureOffset(), 0.0f);
}

TEST_F(ChromatographParamsTest, WorkModeOneEndsEveryFlameIgnition) {
    // The detector is released to the chromatograph, which holds it from here on; flame points
    // into it.
    CDetector* detector = CreateDetector(DET_FID).release();
    chrom.AddDetector(detector);
    auto* flame = dynamic_cast<CPID*>(detector);
    ASSERT_NE(flame, nullptr);
    flame->SetFlameStep(3);
    Set(kWorkMode, ParamValue::Byte(0));
    // Work mode 0 leaves the ignition step alone; only mode 1 ends it.
    EXPECT_EQ(flame->GetFlameStep(), 3);
    Set(kWorkMode, ParamValue::Byte(1));
    EXPECT_EQ(flame->GetFlameStep(), 0);
    EXPECT_EQ(Get(kWorkMode), "1");
}

TEST_F(ChromatographParamsTest, FeatureRowsAnswerOneForSubIndexOne) {
    EXPECT_EQ(Get(kSMC, 0), "0");
    EXPECT_EQ(Get(kSMC, 1), "1");
    EXPECT_EQ(Get(kSMC, 2), "0");
}

TEST_F(ChromatographParamsTest, RowsWithoutAnEntryStoreNothingAndReadZero) {
    // These rows store nothing and read 0 whatever was written.
    for (uint32_t param : {60u, 87u, 89u}) {
        Set(param, ParamValue::Text("7"));
        EXPECT_EQ(Get(param), "0") << param;
    }
}

TEST_F(ChromatographParamsTest, AuxDevIndexesTheComPortsBySubIndex) {
    Set(kAuxDev, ParamValue::Byte(3), 2);
    EXPECT_EQ(Get(kAuxDev, 2), "3");
    // Sub-index 258 is not taken modulo 256, so port 2 keeps 3 and sub-index 258 reads 0.
    Set(kAuxDev, ParamValue::Byte(5), 258);  // would be port 2 if it wrapped
    EXPECT_EQ(Get(kAuxDev, 2), "3");
    EXPECT_EQ(Get(kAuxDev, 258), "0");
}

TEST_F(ChromatographParamsTest, MethodNamesAreStoredWithoutControlBytes) {
    Set(kMethodName, ParamValue::Text("A\nB"), 0, METHOD_SLOT_NEW);
    // The newline becomes a space in the stored name.
    EXPECT_EQ(chrom.GetMethodName(METHOD_SLOT_NEW), "A B");
    Set(kAutoLoadName, ParamValue::Text("Auto"));
    EXPECT_EQ(Get(kAutoLoadName), "Auto");
}

}  // namespace

TEST_F(ChromatographParamsTest, TransformerBudgetBelowTheHeatersIsRefused) {
    // Thermostats with power limits 400 and 300 make the heaters row read 700, their sum.
    constexpr uint32_t kTransPower = 80;
    constexpr uint32_t kHeatersPower = 83;
    for (uint16_t limit : {400, 300}) {
        auto* thermostat = new CThermostat();
        thermostat->SetHeaterNumber(static_cast<uint8_t>(limit / 100));
        thermostat->SetHeaterPower(500);
        thermostat->SetPowerLimit(limit);
        chrom.AddThermostat(thermostat);
    }
    EXPECT_EQ(Get(kHeatersPower), "700");
    Set(kTransPower, ParamValue::Text("800"));
    // 600 is below the heaters' 700 and is refused; 700 and 0 are both accepted.
    Set(kTransPower, ParamValue::Text("600"));
    EXPECT_EQ(Get(kTransPower), "800");
    Set(kTransPower, ParamValue::Text("700"));
    EXPECT_EQ(Get(kTransPower), "700");
    Set(kTransPower, ParamValue::Text("0"));
    EXPECT_EQ(Get(kTransPower), "0");
}
