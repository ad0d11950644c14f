/*
 * Helpers for the channel fixture: reading codes found by binary search over the temperature a
 * fresh thermostat reports for each code, programmes built from steps, and the fixture's setup and
 * element factories. Programme and GasProgramme scale hold seconds to hundredths, while Switchings
 * takes hundredths as given. Elements made by Add join the channel and live in `owned`;
 * thermostats, regulators and in-ports live in `parts` and are only linked to their owners.
 */
#include "model/ChannelTestSupport.h"

#include "base/Pt100.h"

namespace channel_test {

namespace {

// Readings rise with the code over the sensor's range.
constexpr uint32_t kLowestCode = 104858;
constexpr uint32_t kHighestCode = 1u << 22;

// A new thermostat per probe, so no earlier reading affects the temperature read back.
float TemperatureOf(uint32_t code) {
    CThermostat probe;
    probe.AddReading(code);
    return probe.GetTemperature();
}

}  // namespace

// Keeps the answer inside [low, high]: a mid at or above the target may be it, one below is not;
// if no code reaches the target, the search ends at kHighestCode.
uint32_t CodeAtOrAbove(float degrees) {
    uint32_t low = kLowestCode;
    uint32_t high = kHighestCode;
    while (low < high) {
        uint32_t mid = low + (high - low) / 2;
        if (TemperatureOf(mid) >= degrees) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return low;
}

// If the target's code is kLowestCode this gives kLowestCode - 1, a code below the searched range.
uint32_t CodeBelow(float degrees) { return CodeAtOrAbove(degrees) - 1; }

TempProgram Programme(std::initializer_list<std::pair<float, uint32_t>> steps) {
    TempProgram programme;
    for (const auto& [degrees, seconds] : steps) {
        IsoTherm step;
        step.SetValue(degrees);
        // Seconds become hundredths, e.g. a 30 s hold is stored as 3000.
        step.GetTime().Set(seconds * 100);
        programme.push_back(step);
    }
    return programme;
}

IsoBarProgram GasProgramme(std::initializer_list<std::tuple<float, uint32_t, float>> points) {
    IsoBarProgram programme;
    for (const auto& [value, seconds, rate] : points) {
        IsoBar point;
        point.SetValue(value);
        point.GetTime().Set(seconds * 100);
        point.SetRate(rate);
        programme.push_back(point);
    }
    return programme;
}

SwitchingProgram Switchings(std::initializer_list<std::pair<uint32_t, uint8_t>> steps) {
    SwitchingProgram programme;
    for (const auto& [hundredths, position] : steps) {
        Switching step;
        step.GetTime().Set(hundredths);
        step.SetPosition(position);
        programme.push_back(step);
    }
    return programme;
}

void ChannelTest::SetUp() {
    clock.SetPlatform(ticks, threads);
    clock.SetLog(log);
    clock.SetBase(100000);  // 1000 s, so stage marks and hold times start away from zero
    clock.Start();
    // Waits for the clock thread to sleep once, so each test starts with it idle on the manual
    // clock.
    ASSERT_TRUE(ticks.WaitForSleepers(1));
    channel.SetType(TYPE_CHAN);
}

void ChannelTest::AdvanceSeconds(uint32_t seconds) {
    // Widened to 64 bits before scaling by 1000000, the rate the manual clock is built with, so
    // counts above 4294 s do not overflow 32 bits.
    ticks.Advance(static_cast<uint64_t>(seconds) * 1000000);
    ASSERT_TRUE(ticks.WaitForSleepers(1));
}

CThermostat& ChannelTest::Thermostat(CThermOwner& owner, uint16_t subType) {
    auto thermostat = std::make_unique<CThermostat>();
    thermostat->SetType(TYPE_THERM);
    thermostat->SetSubType(subType);
    thermostat->SetUniqueNumber(nextUnique++);
    CThermostat& result = *thermostat;
    parts.push_back(std::move(thermostat));
    // Linked to the owner, not added to the channel; the reference stays valid while `parts` holds
    // the thermostat.
    owner.SetThermostat(&result);
    return result;
}

CRegulator& ChannelTest::Regulator(uint8_t channels) {
    auto regulator = std::make_unique<CRegulator>();
    regulator->SetType(TYPE_REG);
    regulator->SetChannelCount(channels);
    regulator->AssignUniqueNumber(nextUnique++);
    CRegulator& result = *regulator;
    parts.push_back(std::move(regulator));
    return result;
}

CInjector& ChannelTest::Injector(uint16_t subType) {
    auto inPort = std::make_unique<CInPort>();
    inPort->SetType(TYPE_INPORT);
    inPort->SetUniqueNumber(nextUnique++);
    inPort->SetRegulator(0, &Regulator());
    // Only the injector is listed in the channel; the in-port and its regulator are kept in
    // `parts`.
    CInjector& injector = Add<CInjector>(TYPE_INJ, subType);
    injector.SetInPort(inPort.get());
    parts.push_back(std::move(inPort));
    return injector;
}

CPID& ChannelTest::FlameDetector(uint16_t subType) {
    CPID& detector = Add<CPID>(TYPE_DET, subType);
    Thermostat(detector, 1);
    return detector;
}

CPID& ChannelTest::Lamp(uint8_t startPosition) {
    CPID& detector = Add<CPID>(TYPE_DET, DET_PID);
    detector.SetFlameControl(1);
    detector.SetStartPosition(startPosition);
    return detector;
}

CDTP& ChannelTest::Bridge(uint16_t subType) { return Add<CDTP>(TYPE_DET, subType); }

CDetector& ChannelTest::Detector(uint16_t subType) { return Add<CDetector>(TYPE_DET, subType); }

CManualExtDev& ChannelTest::ManualDevice(uint8_t extPort) {
    CManualExtDev& device = Add<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
    device.SetExtPort(extPort);
    return device;
}

}  // namespace channel_test
