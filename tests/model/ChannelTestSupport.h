#pragma once

// A channel on a running clock that steps only when the test says so, with elements the fixture owns.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "services/Log.h"
#include "accessories/ExtDev.h"
#include "accessories/ManualExtDev.h"
#include "model/Channel.h"
#include "model/Clapan.h"
#include "model/ClockThread.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimThreads.h"
#include "regulation/Detector.h"
#include "regulation/Dtp.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace channel_test {

// The reading code whose temperature is the lowest at or above `degrees`, or the highest below it.
uint32_t CodeAtOrAbove(float degrees);
uint32_t CodeBelow(float degrees);

// Sets a thermostat's measured temperature to the first reading at or above (just below) `degrees`.
inline void HeatTo(CThermostat& thermostat, float degrees) { thermostat.AddReading(CodeAtOrAbove(degrees)); }
inline void HeatBelow(CThermostat& thermostat, float degrees) { thermostat.AddReading(CodeBelow(degrees)); }

// A temperature programme of steps {degrees, hold seconds}.
TempProgram Programme(std::initializer_list<std::pair<float, uint32_t>> steps);
// A gas programme of points {value, hold seconds, rate}.
IsoBarProgram GasProgramme(std::initializer_list<std::tuple<float, uint32_t, float>> points);
// A switching programme of steps {time in hundredths, position}.
SwitchingProgram Switchings(std::initializer_list<std::pair<uint32_t, uint8_t>> steps);

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { clock.Stop(); }

    // Moves the running clock on by whole seconds and waits until the clock thread has taken the time.
    void AdvanceSeconds(uint32_t seconds);
    uint32_t Now() const { return clock.GetValueInSecondsOnly(); }

    // Elements of the channel, owned here.
    template <typename T>
    T& Add(uint16_t type, uint16_t subType = 0) {
        auto element = std::make_unique<T>();
        element->SetType(type);
        element->SetSubType(subType);
        element->CElement::SetUniqueNumber(nextUnique++);
        T& result = *element;
        owned.push_back(std::move(element));
        channel.AddElement(&result);
        return result;
    }
    CThermostat& Thermostat(CThermOwner& owner, uint16_t subType = 0);
    CRegulator& Regulator(uint8_t channels = 3);
    CTap& Tap() { return Add<CTap>(TYPE_TAP); }
    CClapan& Clapan() { return Add<CClapan>(TYPE_CLAPAN); }
    CVaporizer& Vaporizer() { return Add<CVaporizer>(TYPE_VAP); }
    CSingleTherm& SingleTherm(uint16_t subType = CSingleTherm::kSubTypeColumn) {
        return Add<CSingleTherm>(TYPE_ST, subType);
    }
    CGasIndicator& GasIndicator(uint16_t subType = CGasIndicator::kSubTypePressureRegulator) {
        return Add<CGasIndicator>(TYPE_GI, subType);
    }
    // An injector with an in-port whose slot 0 holds a regulator.
    CInjector& Injector(uint16_t subType = 1);
    CPID& FlameDetector(uint16_t subType = DET_FID);
    CPID& Lamp(uint8_t startPosition);
    CDTP& Bridge(uint16_t subType = DET_TCD);
    CDetector& Detector(uint16_t subType);
    CManualExtDev& ManualDevice(uint8_t extPort);

    platform::sim::CaptureConsole console;
    platform::sim::ManualClock ticks{1000000};
    platform::sim::SimThreads threads;
    CLog log;
    ClockThread clock;
    CChannel channel{&clock};
    std::vector<std::unique_ptr<CElement>> owned;
    std::vector<std::unique_ptr<CElement>> parts;  // thermostats, regulators and in-ports
    uint32_t nextUnique = 1;
};

}  // namespace channel_test
