// The configuration and method frames of vaporizers and single thermostats, as tables of rows.
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Vaporizer.h"
#include "protocol/ElementCadr.h"
#include "protocol/ElementCadrs.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"

namespace {

// What the rows of a heated element's frames ask of the model, read once per frame.
struct HeatedCadrFacts {
    // The PC's kind number for this element; the config tables send it as the fixed value of the
    // ThermType row.
    std::string_view thermType;   // the kind of thermostat that may heat it, as the PC numbers kinds
    uint32_t thermostats = 0;     // "Thermostat#": the candidates of that kind, sent only when there are any
    // Gates "Thermostat=" in the vaporizer frame only; the single-thermostat frame sends that row
    // whatever this holds.
    bool hasThermostat = false;
    // Stays 0 for vaporizers, whose rows test no zone predicate.
    uint16_t subType = 0;
    // Taken from the panel status; only a gassed zone with a gas module gets the two
    // RegulatorFirst rows.
    bool gasModule = false;
    uint32_t regulatorsGM = 0;    // "RegulatorFirst#": gas-module regulators, + 1
    // Gates "GasType=" for gassed zones; other zones ignore it even when they have channel 0.
    bool gasChannel0 = false;
};

// The thermostat kind of each single-thermostat zone: the value sent as "ThermType=" and the subtype of the
// thermostats offered. The zone of subtype 5 names its own kind but is heated by thermostats of subtype 0.
struct SingleThermKind {
    uint16_t subType;
    std::string_view thermType;
    // The subtype handed to GetThermostatsCountByType; it differs from the kind's own number, e.g.
    // the zone of subtype 3 sends "5" and counts thermostats of subtype 5, the zone of subtype 1
    // sends "0" and counts subtype 0.
    uint8_t candidateSubType;
};
constexpr SingleThermKind kSingleThermKinds[] = {
    {1, "0", 0}, {2, "4", 4}, {3, "5", 5}, {4, "6", 6}, {5, "9", 0},
};
// The answer for every subtype not in the table, 0 included: kind "1", offering thermostats of
// subtype 0.
constexpr SingleThermKind kOtherSingleThermKind = {0, "1", 0};

// Linear search of the table; the first matching subtype wins, e.g. 5 gives "9" with candidates of
// subtype 0, and 7 falls through to the default kind. The answer refers to a static table, so
// callers may keep it.
const SingleThermKind& SingleThermKindOf(uint16_t subType) {
    for (const SingleThermKind& kind : kSingleThermKinds) {
        if (kind.subType == subType) {
            return kind;
        }
    }
    return kOtherSingleThermKind;
}

using HeatedRow = ElementCadrRow<HeatedCadrFacts>;

// Row predicates and accessors: each reads one field of the facts gathered before the frame is
// built, so the model is queried once per frame, not once per row.
bool HeatedHasCandidates(const HeatedCadrFacts& f) { return f.thermostats != 0; }
bool HeatedHasThermostat(const HeatedCadrFacts& f) { return f.hasThermostat; }
// Only the column zone gets the TempLessDet, TempLessVap and Prelnch rows.
bool ZoneIsColumn(const HeatedCadrFacts& f) { return f.subType == CSingleTherm::kSubTypeColumn; }
// Subtypes 3 and 5 are the gassed zones: they alone get "GCA=", and with a gas module or gas
// channel 0 also the regulator and gas-type rows.
bool ZoneIsGassed(const HeatedCadrFacts& f) { return f.subType == 3 || f.subType == 5; }
bool ZoneIsGassedGM(const HeatedCadrFacts& f) { return ZoneIsGassed(f) && f.gasModule; }
bool ZoneHasGas0(const HeatedCadrFacts& f) { return ZoneIsGassed(f) && f.gasChannel0; }
uint32_t HeatedThermCount(const HeatedCadrFacts& f) { return f.thermostats; }
uint32_t HeatedRegCount(const HeatedCadrFacts& f) { return f.regulatorsGM; }
std::string_view HeatedThermType(const HeatedCadrFacts& f) { return f.thermType; }

// Vaporizer config: header, kind, channel, the candidate count only when nonzero, and the attached
// thermostat only when there is one; no zone rows, since the vaporizer facts leave subType at 0.
constexpr HeatedRow kVaporizerConfigCadrRows[] = {
    {.name = ElementCadrKeys::kConfigHeader, .paramId = 0, .fixedValue = ElementCadrKeys::kHeaderValue},
    {.name = ElementCadrKeys::kThermType, .paramId = 0, .fixedValueOf = HeatedThermType},
    {.name = "Channel=", .paramId = 122},
    {.name = "Thermostat#", .paramId = 155, .when = HeatedHasCandidates, .count = HeatedThermCount},
    {.name = "Thermostat=", .paramId = 123, .when = HeatedHasThermostat},
};

// Same head as the vaporizer frame, except that "Thermostat=" is unconditional; then the column
// rows and the gas rows, each gated by the zone's subtype.
constexpr HeatedRow kSingleThermConfigCadrRows[] = {
    {.name = ElementCadrKeys::kConfigHeader, .paramId = 0, .fixedValue = ElementCadrKeys::kHeaderValue},
    {.name = ElementCadrKeys::kThermType, .paramId = 0, .fixedValueOf = HeatedThermType},
    {.name = "Channel=", .paramId = 122},
    {.name = "Thermostat#", .paramId = 155, .when = HeatedHasCandidates, .count = HeatedThermCount},
    {.name = "Thermostat=", .paramId = 123},
    {.name = "TempLessDet=", .paramId = 301, .when = ZoneIsColumn},
    {.name = "TempLessVap=", .paramId = 303, .when = ZoneIsColumn},
    {.name = "Prelnch=", .paramId = 302, .when = ZoneIsColumn},
    {.name = "RegulatorFirst#", .paramId = 156, .when = ZoneIsGassedGM, .count = HeatedRegCount},
    {.name = "RegulatorFirst=", .paramId = 139, .when = ZoneIsGassedGM},
    {.name = "GCA=", .paramId = 169, .when = ZoneIsGassed},
    {.name = "GasType=", .paramId = 137, .when = ZoneHasGas0},
};

// The heating programme goes out in the thermostat's own method frame.
constexpr HeatedRow kHeatedMethodCadrRows[] = {
    {.name = ElementCadrKeys::kMethodHeader, .paramId = 0, .fixedValue = ElementCadrKeys::kHeaderValue},
};

}  // namespace

// The vaporizer's kind is always "2" and its candidates are the thermostats of type 2; the zone
// and gas facts keep their defaults because no vaporizer row reads them.
uint16_t CollectVaporizerConfigCadr(CPanel& panel, TextCadrTable& table, CVaporizer& vaporizer,
                                    uint16_t connection) {
    HeatedCadrFacts facts;
    facts.thermType = "2";
    facts.thermostats = panel.GetChrom()->GetThermostatsCountByType(2);
    facts.hasThermostat = vaporizer.HasThermostat();
    // Config frames use method slot 0; only the method collectors pass a caller's slot.
    ElementCadr frame(panel, table, vaporizer, connection, 0);
    AddElementCadrRows(frame, kVaporizerConfigCadrRows, facts);
    // Returns the frame's own count after the rows have been added.
    return frame.Count();
}

uint16_t CollectVaporizerMethodCadr(CPanel& panel, TextCadrTable& table, CVaporizer& vaporizer,
                                    uint16_t connection, uint16_t methodSlot) {
    // The only method row has a fixed value, so default facts are enough.
    ElementCadr frame(panel, table, vaporizer, connection, methodSlot);
    AddElementCadrRows(frame, kHeatedMethodCadrRows, HeatedCadrFacts{});
    return frame.Count();
}

uint16_t CollectSingleThermConfigCadr(CPanel& panel, TextCadrTable& table, CSingleTherm& singleTherm,
                                      uint16_t connection) {
    // The panel's chromatograph is dereferenced without a null check.
    CChromatograph& chrom = *panel.GetChrom();
    // One lookup gives both the kind sent and the candidate subtype, e.g. a zone of subtype 5
    // sends ThermType "9" but its Thermostat# counts thermostats of subtype 0.
    const SingleThermKind& kind = SingleThermKindOf(singleTherm.GetSubType());
    HeatedCadrFacts facts;
    facts.thermType = kind.thermType;
    facts.thermostats = chrom.GetThermostatsCountByType(kind.candidateSubType);
    facts.hasThermostat = singleTherm.HasThermostat();
    facts.subType = singleTherm.GetSubType();
    // The presence flag is compared against 0 to fit the bool field.
    facts.gasModule = panel.Status().IsGasModulePresent() != 0;
    facts.regulatorsGM = ListCount(chrom.GetRegCountByTypes(REG_TYPE_GM));
    // Read for every zone, but only the gassed zones' GasType row uses it.
    facts.gasChannel0 = singleTherm.HasGasChannel(0);
    ElementCadr frame(panel, table, singleTherm, connection, 0);
    AddElementCadrRows(frame, kSingleThermConfigCadrRows, facts);
    return frame.Count();
}

uint16_t CollectSingleThermMethodCadr(CPanel& panel, TextCadrTable& table, CSingleTherm& singleTherm,
                                      uint16_t connection, uint16_t methodSlot) {
    // Identical to the vaporizer method frame apart from the element passed.
    ElementCadr frame(panel, table, singleTherm, connection, methodSlot);
    AddElementCadrRows(frame, kHeatedMethodCadrRows, HeatedCadrFacts{});
    return frame.Count();
}
