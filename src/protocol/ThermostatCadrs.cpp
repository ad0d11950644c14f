// The configuration and method frames of a thermostat, as tables of rows.
#include "protocol/ThermostatCadrs.h"

#include <cstdio>
#include <string>

#include "instrument/Panel.h"
#include "protocol/ElementCadr.h"
#include "regulation/Thermostat.h"

namespace {

// What the rows' conditions and counts read, taken once per frame.
struct ThermFacts {
    bool isNew = false;
    bool cryo = false;
    std::string equalNumber;  // the "EqualNumber=" value
    uint32_t isoSteps = 0;    // isotherm steps of the frame's method slot
};

bool ThermIsNew(const ThermFacts& f) { return f.isNew; }
bool ThermCryoOn(const ThermFacts& f) { return f.cryo; }
std::string_view ThermEqualNumber(const ThermFacts& f) { return f.equalNumber; }
bool ThermHasIsoSteps(const ThermFacts& f) { return f.isoSteps != 0; }
// Value, rate and hold time per step, less the last step's rate and hold; in a full integer, as 3 x a 16-bit
// step count does not fit 16 bits.
uint32_t ThermIsoValues(const ThermFacts& f) { return 3 * f.isoSteps - 1; }

using ThermRow = ElementCadrRow<ThermFacts>;

// The configuration frame: working values, one value each. Every parameter goes out under the heated elements;
// "EqualNumber=" is the thermostat's own.
constexpr ThermRow kThermConfigRows[] = {
    {"TempControlMode=", 638},
    {"MaxTemp=", 503},
    {"EnableHighMaxTemp=", 649},
    {"MinDestTemp=", 653},
    {"ThermHeatingType=", 618},
    {"BlowingTemp=", 510},
    {"ThermType=", 619},
    {"ThermPhysNumber=", 613},
    {"EqualNumber=", 0, nullptr, nullptr, {}, ThermEqualNumber},
    {"New", 1546, ThermIsNew},
    {"HeaterPower=", 631},
    {"PowerLimit=", 632},
    {"ThermHeatingType=", 618},  // again: the PC reads it at both places
    {"Cryo=", 639},
    {"CoolantType=", 640, ThermCryoOn},
    {"LimitTemp=", 641, ThermCryoOn},
    {"MinTemp=", 642, ThermCryoOn},
    {"CritTemp=", 643, ThermCryoOn},
    {"CryoTimeout=", 644, ThermCryoOn},
    {"CryoTimefault=", 645, ThermCryoOn},
    {"CryoPrelaunch=", 646, ThermCryoOn},
    {"CryoTimeOn=", 647, ThermCryoOn},
    {"CryoTimeOff=", 648, ThermCryoOn},
    {"AlarmCondition=", 650},
    {"IgnorePermit=", 651},
    {"CoolingSpeed=", 652},
    {"HeatingSpeed=", 654},
};

// The method frame, read at the method slot asked for.
constexpr ThermRow kThermMethodRows[] = {
    {"CountIsoTherm~", 504},
    {"IsoTherm~", 505, ThermHasIsoSteps, ThermIsoValues},
    {"Prelaunch~", 191},
};

// The heater's thermostat number on the power module, counted from 0. Heater channels above 11 are not on the
// module's table and read "0"; without a power module the number is 0, so "-1".
std::string ThermEqualNumberText(CPanel& panel, CThermostat& thermostat) {
    if (thermostat.GetHeaterNumber() > 11) {
        return "0";
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(panel.GetHeaterThermNumber(&thermostat)) - 1);
    return text;
}

}  // namespace

uint16_t CollectThermostatConfigCadr(CPanel& panel, TextCadrTable& table, CThermostat& thermostat,
                                     uint16_t connection) {
    ThermFacts facts;
    facts.isNew = thermostat.IsNew();
    facts.cryo = thermostat.GetCryo() != 0;
    facts.equalNumber = ThermEqualNumberText(panel, thermostat);
    ElementCadr frame(panel, table, thermostat, connection, METHOD_SLOT_WORK);
    AddElementCadrRows(frame, kThermConfigRows, facts);
    return frame.Count();
}

uint16_t CollectThermostatMethodCadr(CPanel& panel, TextCadrTable& table, CThermostat& thermostat,
                                     uint16_t connection, uint16_t slot) {
    ThermFacts facts;
    // A slot beyond the programmes has no step.
    facts.isoSteps = slot < kMethodSlotCount ? thermostat.GetIsoThermsCount(static_cast<uint8_t>(slot)) : 0;
    ElementCadr frame(panel, table, thermostat, connection, slot);
    AddElementCadrRows(frame, kThermMethodRows, facts);
    return frame.Count();
}
