// Operations of the chromatograph over the whole instrument: running, rerunning, cooling and resetting every
// channel, the overheating check, instrument-wide conditions and minima, the channel an external input
// serves, and the console dump of every element queue.

#include "model/MessageQueue.h"
#include "accessories/ExtDev.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Door.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

// A thermostat this far above its maximum temperature is overheated.
constexpr double kOverheatMargin = 20.0;
// The event code CheckTemp posts for an overheated thermostat.
constexpr uint32_t kErrorOverMax = 1530;
// The main supply is good strictly between these voltages.
constexpr float kSupplyLow = 150.0f;
// Both bounds are exclusive: 230 V is good, while 150 V and 250 V are not.
constexpr float kSupplyHigh = 250.0f;
// The answer of the temperature minima when nothing is measured.
constexpr float kNoTemperature = 1000.0f;

}  // namespace

// Every channel is started whatever its stage, with the caller's keepBlowingRun passed through;
// the result is always 1.
uint8_t CChromatograph::RunMethod(uint32_t t, uint8_t keepBlowingRun) {
    platform::Con().Printf("RUNNING METHOD FROM CHROMATOGRAPH ChannelsCount = %d\n", GetChannelsCount());
    for (CChannel& channel : Channels) {
        channel.RunMethod(t, keepBlowingRun);
    }
    return 1;
}

uint8_t CChromatograph::ReRunMethod(uint32_t t) {
    platform::Con().Printf("RERUNNING METHOD FROM CHROMATOGRAPH ChannelsCount = %d\n", GetChannelsCount());
    for (CChannel& channel : Channels) {
        // A rerun restarts only channels that are neither off nor cooling, and always passes
        // keepBlowingRun as 1.
        if (channel.GetStage() != STAGE_OFF && channel.GetStage() != STAGE_COOLING) {
            channel.RunMethod(t, 1);
        }
    }
    return 1;
}

uint8_t CChromatograph::RunCooling(uint32_t t) {
    for (CChannel& channel : Channels) {
        channel.RunCooling(t);
    }
    return 1;
}

// Returns every channel to off and restarts both its stage and analysis clocks, so elapsed times
// count from this call.
void CChromatograph::ResetChannelStages() {
    for (CChannel& channel : Channels) {
        channel.SetStage(STAGE_OFF);
        channel.MarkStageStart();
        channel.MarkAnalysisStart();
    }
}

uint8_t CChromatograph::CheckTemp(EventQueue& events) {
    uint8_t overheated = 0;
    for (auto& entry : Thermostats) {
        CThermostat& thermostat = *entry;
        // Example: a maximum of 350 gives a limit of 370, so 369.9 passes and 370 counts as
        // overheated.
        double limit = static_cast<double>(thermostat.GetMaxTemp()) + kOverheatMargin;
        if (static_cast<double>(thermostat.GetTemperature()) < limit) {
            // Cooling back under the limit clears the relay flag, so a later overheating is
            // reported as a new episode.
            if (thermostat.GetRelayFlag() == 1) {
                thermostat.SetRelayFlag(0);
            }
            continue;
        }
        // The message is printed on every pass while overheated, but the relay flag below limits
        // the posted notice to one per episode.
        platform::Con().Printf("ERROR: CChromatograph::CheckTemp:OVERHEATING = %d\n", thermostat.GetRelayFlag());
        overheated = 1;
        if (thermostat.GetRelayFlag() != 0) {
            continue;
        }
        uint32_t number = thermostat.GetUniqueNumber();
        // When no element is tied to this thermostat, the notice carries number 0 instead of the
        // thermostat's number.
        if (GetElementByThermostat(number) == nullptr) {
            number = 0;
        }
        // The episode is marked only once its notice is stored: a full queue leaves it to the next pass.
        if (events.Post(0, number, kErrorOverMax)) {
            thermostat.SetRelayFlag(1);
        }
    }
    return overheated;
}

bool CChromatograph::IsMainSupplyVoltageOk() {
    // Any one detector with a valid source type reading strictly inside the range is enough; with
    // no detectors the answer is false.
    for (auto& detector : Detectors) {
        float voltage = detector->GetMainSypplyVoltage();
        if (detector->GetValidSourceType() != 0 && voltage > kSupplyLow && voltage < kSupplyHigh) {
            return true;
        }
    }
    return false;
}

bool CChromatograph::IsCarrierGasPresent() {
    for (auto& injector : Injectors) {
        // Only injectors that start a channel are checked; injectors outside every channel, and an
        // empty list, never make this false.
        if (GetElementStartNumber(injector->GetUniqueNumber()) != GetNoChannelNumber() &&
            !injector->IsCarrierGasPresent()) {
            return false;
        }
    }
    return true;
}

bool CChromatograph::HasFlameDetector() {
    for (auto& detector : Detectors) {
        if (detector->IsFlameDetector()) {
            return true;
        }
    }
    return false;
}

float CChromatograph::GetMinDetectorTemp() {
    // Stays 1000 when no detector has a thermostat, and a reading above 1000 is never reported;
    // detectors at 180 and 250 give 180.
    float lowest = kNoTemperature;
    for (CChannel& channel : Channels) {
        for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
            if (const CThermostat* thermostat = channel.GetDetector(i)->GetThermostat()) {
                lowest = std::min(lowest, thermostat->GetTemperature());
            }
        }
    }
    return lowest;
}

float CChromatograph::GetMinVaporizerTemp() {
    float lowest = kNoTemperature;
    for (CChannel& channel : Channels) {
        for (uint16_t i = 0; i < channel.GetVaporizersCount(); ++i) {
            // Same scheme as the detectors: vaporizers without a thermostat are skipped, and 1000
            // comes back when none has one.
            if (const CThermostat* thermostat = channel.GetVaporizer(i)->GetThermostat()) {
                lowest = std::min(lowest, thermostat->GetTemperature());
            }
        }
    }
    return lowest;
}

CChannel* CChromatograph::GetChannelByExtPort(uint8_t input) {
    // The first channel holding a manual external device on this input wins; devices of other
    // kinds on the same input are ignored.
    for (CChannel& channel : Channels) {
        for (uint16_t i = 0; i < channel.GetExtDevsCount(); ++i) {
            CExtDev* device = channel.GetExtDev(i);
            if (device->IsManualExtDev() && device->GetExtPort() == input) {
                return &channel;
            }
        }
    }
    return nullptr;
}

bool CChromatograph::IsExtPortChannelReady(uint8_t input) {
    CChannel* channel = GetChannelByExtPort(input);
    // An input that no channel serves reads as not ready.
    return channel != nullptr && channel->GetStage() == STAGE_READY;
}

void CChromatograph::PrintElements() {
    platform::Console& con = platform::Con();
    // Prints a title and the unique numbers of one element list on a single line, for the lists
    // with nothing else to show.
    auto numbers = [&con](const char* title, auto& queue) {
        con.Printf("%s", title);
        for (auto& element : queue) {
            con.Printf("%u ", static_cast<unsigned>(element->GetUniqueNumber()));
        }
        con.Printf("\n");
    };
    con.Printf("THERMOSTATS: ");
    for (auto& thermostat : Thermostats) {
        // Each thermostat shows its unique number followed by its heater number, subtype and equal
        // number in parentheses.
        con.Printf("%u(%u)(%u)(%u) ", static_cast<unsigned>(thermostat->GetUniqueNumber()),
                   thermostat->GetHeaterNumber(), thermostat->GetSubType(),
                   static_cast<unsigned>(thermostat->GetEqualNumber()));
    }
    con.Printf("\nTAPS: ");
    for (auto& tap : Taps) {
        con.Printf("%u(%u)(%u) ", static_cast<unsigned>(tap->GetUniqueNumber()), tap->GetPhysicalNumber(),
                   static_cast<unsigned>(tap->GetEqualNumber()));
    }
    con.Printf("\n");
    numbers("CLAPANS: ", Clapans);
    numbers("VAPORIZERS: ", Vaporizers);
    con.Printf("COMMONELEMENTS: ");
    for (CElement& element : CommonElements) {
        con.Printf("%u ", static_cast<unsigned>(element.GetUniqueNumber()));
    }
    con.Printf("\nCHANNELS: ");
    for (CChannel& channel : Channels) {
        con.Printf("%u(%u) ", static_cast<unsigned>(channel.GetUniqueNumber()), channel.GetTapsCount());
    }
    con.Printf("\nDETECTORS: ");
    for (auto& detector : Detectors) {
        // The call is qualified to CElement so that the element's unique number is printed;
        // regulators are printed the same way below.
        con.Printf("%u(%u) ", static_cast<unsigned>(detector->CElement::GetUniqueNumber()),
                   static_cast<unsigned>(detector->GetEqualNumber()));
    }
    con.Printf("\nSINGLETHERMS: ");
    for (auto& single : SingleTherms) {
        con.Printf("%u(%u) ", static_cast<unsigned>(single->GetUniqueNumber()),
                   static_cast<unsigned>(single->GetEqualNumber()));
    }
    con.Printf("\nREGULATORS: \n");
    for (auto& regulator : Regulators) {
        // One line per regulator: unique, board, GM board and on-board numbers, then equal number
        // and subtype, then the flow flag of channel 0, type number, channel count and the
        // function-regulator flag.
        con.Printf("%d(%d)(%d)(%d)-(%d)(%d)-(%d)(%d)(%d)-(%d) \n",
                   static_cast<int>(regulator->CElement::GetUniqueNumber()), regulator->GetBoardNumber(),
                   regulator->GetGMBoardNumber(), regulator->GetNumberOnBoard(),
                   static_cast<int>(regulator->GetEqualNumber()), regulator->GetSubType(),
                   regulator->IsFlowChannel(0), regulator->GetTypeNumber(), regulator->GetChannelCount(),
                   regulator->IsFuncRegulator());
    }
    con.Printf("GAS CHANNELS: \n");
    // Every gas channel is listed with its owning regulator's number and its index within that
    // regulator.
    for (auto& regulator : Regulators) {
        for (uint8_t c = 0; c < regulator->GetChannelCount(); ++c) {
            const CGasChannel& gas = regulator->GetGasChannel(c);
            con.Printf("%d (%d %d) %d %d\n", static_cast<int>(gas.GetUniqueNumber()),
                       static_cast<int>(regulator->CElement::GetUniqueNumber()), c,
                       static_cast<int>(gas.GetEqualNumber()), gas.IsFlowChannel());
        }
    }
    numbers("DOORS: ", Doors);
    numbers("GAS INDICATORS: ", GasIndicators);
    numbers("INJECTORS: ", Injectors);
    numbers("INPORTS: ", InPorts);
    numbers("EXTDEVS: ", ExtDevs);
}
