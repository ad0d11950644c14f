// The configuration and method frames of an accessory, as tables of rows over what its kind has.
#include <algorithm>

#include "accessories/ExtDev.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "protocol/ElementCadr.h"
#include "protocol/ElementCadrs.h"
#include "regulation/Regulator.h"

namespace {

// What the rows of an accessory's frames ask of the model, read once per frame.
struct ExtCadrFacts {
    // Comes from the panel's status, not from the device, and gates the two "RegulatorFirst" rows
    // of the manual device's configuration.
    bool methodControlled = false;  // a liquid sampler that takes its method from the instrument
    bool manualDesorber = false;    // a thermal desorber not of the automatic kind
    bool pressures = false;         // a headspace sampler of modification 2
    // Its one reader is ExtGasModule, so it matters only to the manual device's configuration
    // rows.
    bool gasModule = false;
    // Set from device.HasRegulator(0); it gates the "GCA=" and "GasType=" rows of the manual
    // device's configuration.
    bool regulator0 = false;
    bool valveDriven = false;       // a manual device of ExtType 5: driven through a valve and a tap
    // Feeds the "Thermostat#" row of the liquid samplers; thermostats3 feeds the same row in the
    // manual device's valve-driven block.
    uint32_t thermostats10 = 0;     // the list counts, each + 1
    uint32_t thermostats3 = 0;
    // Read by ExtRegGMCount for "RegulatorFirst#"; clapans and taps give the "Valve#" and "Tap#"
    // counts of a valve-driven manual device.
    uint32_t regulatorsGM = 0;
    uint32_t clapans = 0;
    uint32_t taps = 0;
    // Copied whole from the device's StepCounts for the record slot; indices 0 to 2 choose the
    // IsoTherm, IsoThermB and IsoThermC rows and size their value lists.
    uint32_t steps[CExtDev::kMaxPrograms] = {};  // steps of the programmes of the slot
};

using ExtRow = ElementCadrRow<ExtCadrFacts>;

// The rows keep plain function pointers so the tables stay constexpr; each of these accessors only
// reads one fact for a row's "when" or "count".
bool ExtMethodControlled(const ExtCadrFacts& f) { return f.methodControlled; }
bool ExtManualDesorber(const ExtCadrFacts& f) { return f.manualDesorber; }
bool ExtPressures(const ExtCadrFacts& f) { return f.pressures; }
bool ExtGasModule(const ExtCadrFacts& f) { return f.gasModule; }
bool ExtRegulator0(const ExtCadrFacts& f) { return f.regulator0; }
bool ExtValveDriven(const ExtCadrFacts& f) { return f.valveDriven; }
// The exact opposite of ExtValveDriven, so a manual device sends either the "Port=" row or the
// whole valve, tap and thermostat group, never both.
bool ExtPortDriven(const ExtCadrFacts& f) { return !f.valveDriven; }
// Guards each IsoTherm row, so a programme with no steps sends no row at all instead of calling
// its value count at zero.
bool ExtHasSteps0(const ExtCadrFacts& f) { return f.steps[0] != 0; }
bool ExtHasSteps1(const ExtCadrFacts& f) { return f.steps[1] != 0; }
bool ExtHasSteps2(const ExtCadrFacts& f) { return f.steps[2] != 0; }
uint32_t ExtTherm10Count(const ExtCadrFacts& f) { return f.thermostats10; }
uint32_t ExtTherm3Count(const ExtCadrFacts& f) { return f.thermostats3; }
uint32_t ExtRegGMCount(const ExtCadrFacts& f) { return f.regulatorsGM; }
uint32_t ExtClapanCount(const ExtCadrFacts& f) { return f.clapans; }
uint32_t ExtTapCount(const ExtCadrFacts& f) { return f.taps; }
// Temperature, rate and hold per step, less the last step's rate and hold; in a full integer, as 3 x a 16-bit
// count does not fit 16 bits.
uint32_t ExtIsoValues0(const ExtCadrFacts& f) { return 3 * f.steps[0] - 1; }
// Same rule for the second programme: for example, 4 steps give 3 * 4 - 1 = 11 values.
uint32_t ExtIsoValues1(const ExtCadrFacts& f) { return 3 * f.steps[1] - 1; }
uint32_t ExtIsoValues2(const ExtCadrFacts& f) { return 3 * f.steps[2] - 1; }
// The programme desorber's PC software reads every step whole.
uint32_t ExtDesIsoValues(const ExtCadrFacts& f) { return 3 * f.steps[0]; }

// Configuration blocks, after the "CC" header.
constexpr ExtRow kExtChannelVersionRows[] = {
    {.name = "Channel=", .paramId = 122},
    {.name = "Version", .paramId = 365},
};
// The liquid samplers are heated by a thermostat of subtype 10.
constexpr ExtRow kExtSamplerThermRows[] = {
    {.name = ElementCadrKeys::kThermType, .paramId = 0, .fixedValue = "10"},
    {.name = "Thermostat#", .paramId = 155, .count = ExtTherm10Count},
    {.name = "Thermostat=", .paramId = 123},
};
// The conditioner sends its limit and compressor times between the channel and version rows, with
// no thermostat block.
constexpr ExtRow kExtConditionerConfigRows[] = {
    {.name = "Channel=", .paramId = 122},
    {.name = "LimitTemp=", .paramId = 641},
    {.name = "ComprWorkTime=", .paramId = 1037},
    {.name = "ComprMeltTime=", .paramId = 1038},
    {.name = "Version", .paramId = 365},
};
// Only a desorber that is not automatic adds the last row, a fixed "C" of "1"; the automatic one
// stops after "Version".
constexpr ExtRow kExtDesorberConfigRows[] = {
    {.name = "Channel=", .paramId = 122},
    {.name = "Version", .paramId = 365},
    {.name = "C", .paramId = 0, .when = ExtManualDesorber, .fixedValue = "1"},
};
// The pyrolysers send only their channel in the configuration frame.
constexpr ExtRow kExtChannelRows[] = {
    {.name = "Channel=", .paramId = 122},
};
// The BON config has no "Version" row; its rows are the channel and six maximum temperatures and
// times.
constexpr ExtRow kExtBonConfigRows[] = {
    {.name = "Channel=", .paramId = 122},
    {.name = "MaxTempPeltier=", .paramId = 1220},
    {.name = "MaxTempCoolant=", .paramId = 1222},
    {.name = "MaxTempInlet=", .paramId = 1221},
    {.name = "MaxTimePressure=", .paramId = 1223},
    {.name = "MaxTimePeltier=", .paramId = 1224},
    {.name = "MaxTimeCoolant=", .paramId = 1225},
};
// The hydro sensor starts with "Version" and has no "Channel=" row.
constexpr ExtRow kExtHydroSensorConfigRows[] = {
    {.name = "Version", .paramId = 365},
    {.name = "AlarmReset=", .paramId = 1158},
    {.name = "SensorCalibr=", .paramId = 1159},
    {.name = "ValveMode=", .paramId = 1160},
    {.name = "CalibrZeroLevel=", .paramId = 1161},
    {.name = "CalibrHiLevel=", .paramId = 1162},
    {.name = "ZeroLevel=", .paramId = 1163},
    {.name = "HiLevel=", .paramId = 1164},
    {.name = "MeasUnits=", .paramId = 1165},
    {.name = "GasType=", .paramId = 137},
};
// The gas-module and regulator rows are chosen separately, then the drive type picks the port row
// or the valve group; "Channel=" and "Type=" are always sent.
constexpr ExtRow kExtManualConfigRows[] = {
    {.name = "Channel=", .paramId = 122},
    {.name = "RegulatorFirst#", .paramId = 156, .when = ExtGasModule, .count = ExtRegGMCount},
    {.name = "RegulatorFirst=", .paramId = 139, .when = ExtGasModule},
    {.name = "GCA=", .paramId = 169, .when = ExtRegulator0},
    {.name = "GasType=", .paramId = 137, .when = ExtRegulator0},
    {.name = "Type=", .paramId = 188},
    {.name = "Port=", .paramId = 1208, .when = ExtPortDriven},
    {.name = "Valve#", .paramId = 284, .when = ExtValveDriven, .count = ExtClapanCount},
    {.name = "Valve=", .paramId = 283, .when = ExtValveDriven},
    {.name = "Tap#", .paramId = 295, .when = ExtValveDriven, .count = ExtTapCount},
    {.name = "Tap=", .paramId = 294, .when = ExtValveDriven},
    {.name = "Thermostat#", .paramId = 155, .when = ExtValveDriven, .count = ExtTherm3Count},
    {.name = "Thermostat=", .paramId = 123, .when = ExtValveDriven},
    {.name = "StartPosition=", .paramId = 166, .when = ExtValveDriven},
    {.name = "SPV=", .paramId = 1209, .when = ExtValveDriven},
};

// Method blocks, after the "CM" header; read at the asked slot unless marked.
constexpr ExtRow kExtSamplerMethodRows[] = {
    {.name = "FirstVial~", .paramId = 1002, .when = ExtMethodControlled},
    {.name = "LastVial~", .paramId = 1003, .when = ExtMethodControlled},
    {.name = "InputProbeVolume~", .paramId = 1004, .when = ExtMethodControlled},
    {.name = "FillSpeed~", .paramId = 1005, .when = ExtMethodControlled},
    {.name = "InputSpeed~", .paramId = 1006, .when = ExtMethodControlled},
    {.name = "RinseTime~", .paramId = 1007, .when = ExtMethodControlled},
    {.name = "InjectionTime~", .paramId = 1008, .when = ExtMethodControlled},
    {.name = "PumpingCount~", .paramId = 1009, .when = ExtMethodControlled},
    {.name = "InjectionsCount~", .paramId = 1010, .when = ExtMethodControlled},
    {.name = "TopAirVolume~", .paramId = 1011, .when = ExtMethodControlled},
    {.name = "SolventVolume~", .paramId = 1012, .when = ExtMethodControlled},
    {.name = "MiddleAirVolume~", .paramId = 1013, .when = ExtMethodControlled},
    {.name = "BottomAirVolume~", .paramId = 1014, .when = ExtMethodControlled},
    {.name = "CountInRinse~", .paramId = 1015, .when = ExtMethodControlled},
    {.name = "RinseLinerVolume~", .paramId = 1016, .when = ExtMethodControlled},
};
// Every headspace sampler sends the first five rows; the two pressures come only for modification
// 2 (see ExtDevFacts).
constexpr ExtRow kExtHeadspaceMethodRows[] = {
    {.name = "InjectionsCount~", .paramId = 1010},
    {.name = "ProbeTemp~", .paramId = 1043},
    {.name = "TapTemp~", .paramId = 1044},
    {.name = "BlowingTime~", .paramId = 89},
    {.name = "SamplingTime~", .paramId = 1046},
    {.name = "PressureA~", .paramId = 1049, .when = ExtPressures},
    {.name = "PressureB~", .paramId = 1050, .when = ExtPressures},
};
// The gas sampler's method has no conditions, so every row is always sent.
constexpr ExtRow kExtGasSamplerMethodRows[] = {
    {.name = "InjectionsCount~", .paramId = 1010},
    {.name = "TapTemp~", .paramId = 1044},
    {.name = "AnalysisTime~", .paramId = 203},
    {.name = "SamplingTime~", .paramId = 1046},
};
// Every row needs ExtManualDesorber, so an automatic desorber gets a method frame holding its
// header alone.
constexpr ExtRow kExtDesorberMethodRows[] = {
    {.name = "MethodNumber~", .paramId = 1070, .when = ExtManualDesorber},
    {.name = "AnalysisCount~", .paramId = 1071, .when = ExtManualDesorber},
    {.name = "TapTemp~", .paramId = 1044, .when = ExtManualDesorber},
    {.name = "TransLineTemp~", .paramId = 1073, .when = ExtManualDesorber},
    {.name = "GasType~", .paramId = 1074, .when = ExtManualDesorber},
    {.name = "BlowingGas~", .paramId = 1075, .when = ExtManualDesorber},
    {.name = "WaitingDesorbtion~", .paramId = 1076, .when = ExtManualDesorber},
    {.name = "WaitingReady~", .paramId = 1077, .when = ExtManualDesorber},
    {.name = "Leakless~", .paramId = 1078, .when = ExtManualDesorber},
    {.name = "Buzzer~", .paramId = 1079, .when = ExtManualDesorber},
    {.name = "ConfigSaving~", .paramId = 1080, .when = ExtManualDesorber},
    {.name = "TubeTempPreparing~", .paramId = 1081, .when = ExtManualDesorber},
    {.name = "TrapTempLow~", .paramId = 1082, .when = ExtManualDesorber},
    {.name = "PressureGN~", .paramId = 1083, .when = ExtManualDesorber},
    {.name = "StabTime~", .paramId = 1084, .when = ExtManualDesorber},
    {.name = "TubeTempDesorbtion~", .paramId = 1085, .when = ExtManualDesorber},
    {.name = "FlowDesorbtion~", .paramId = 1086, .when = ExtManualDesorber},
    {.name = "DesorbtionTime~", .paramId = 1087, .when = ExtManualDesorber},
    {.name = "TrapTempHigh~", .paramId = 1088, .when = ExtManualDesorber},
    {.name = "HeatingSpeed~", .paramId = 1089, .when = ExtManualDesorber},
    {.name = "HeatingTime~", .paramId = 1090, .when = ExtManualDesorber},
    {.name = "TubeTempCleaning~", .paramId = 1091, .when = ExtManualDesorber},
    {.name = "CleaningFlow~", .paramId = 1092, .when = ExtManualDesorber},
    {.name = "CleaningTime~", .paramId = 1093, .when = ExtManualDesorber},
    {.name = "TDSWaitingTime~", .paramId = 1094, .when = ExtManualDesorber},
};
// The pyrolyser and the BON: one programme.
constexpr ExtRow kExtIsoThermMethodRows[] = {
    {.name = "IsoTherm~", .paramId = 505, .when = ExtHasSteps0, .count = ExtIsoValues0},
};
// The second and third programmes are sent only when they have steps; the baking rows always
// follow, whatever the step counts.
constexpr ExtRow kExtProgramPyrolyserMethodRows[] = {
    {.name = "IsoTherm~", .paramId = 505, .when = ExtHasSteps0, .count = ExtIsoValues0},
    {.name = "IsoThermB~", .paramId = 1108, .when = ExtHasSteps1, .count = ExtIsoValues1},
    {.name = "IsoThermC~", .paramId = 1110, .when = ExtHasSteps2, .count = ExtIsoValues2},
    {.name = "BakingTime~", .paramId = 1112},
    {.name = "BakingTemp~", .paramId = 1113},
};
// Here a programme of 4 steps sends 3 * 4 = 12 values, one more than a pyrolyser programme of the
// same length.
constexpr ExtRow kExtProgramDesorberMethodRows[] = {
    {.name = "IsoTherm~", .paramId = 505, .when = ExtHasSteps0, .count = ExtDesIsoValues},
    {.name = "TransLineTemp~", .paramId = 1073},
    {.name = "TransLineTime~", .paramId = 1130},
    {.name = "HeatingTemp~", .paramId = 1131},
    {.name = "CoolingTemp~", .paramId = 1132},
    {.name = "HeatingTime~", .paramId = 1090},
    {.name = "Speed~", .paramId = 1133},
    {.name = "BakingTemp~", .paramId = 1113},
    {.name = "BakingTime~", .paramId = 1112},
    {.name = "TDSMode~", .paramId = 1136},
};
// The cryo hub and the manual device keep one method, the working one.
constexpr ExtRow kExtCryoHubMethodRows[] = {
    {.name = "Temp~", .paramId = 1170, .workingValues = true},
    {.name = "CoolTime~", .paramId = 1171, .workingValues = true},
    {.name = "CleanTime~", .paramId = 1175, .workingValues = true},
    {.name = "StartPosA~", .paramId = 1176, .workingValues = true},
    {.name = "StartPosB~", .paramId = 1177, .workingValues = true},
    {.name = "Char~", .paramId = 1184, .workingValues = true},
    {.name = "Vol~", .paramId = 1185, .workingValues = true},
    {.name = "Spd~", .paramId = 1186, .workingValues = true},
    {.name = "Part~", .paramId = 1187, .workingValues = true},
};
// All three rows need a valve-driven device, so a port-driven manual device gets a method frame
// with only its "CM" header.
constexpr ExtRow kExtManualMethodRows[] = {
    {.name = "BlowingTime~", .paramId = 89, .when = ExtValveDriven, .workingValues = true},
    {.name = "SamplingTime~", .paramId = 1046, .when = ExtValveDriven, .workingValues = true},
    {.name = "PurgeTime~", .paramId = 1211, .when = ExtValveDriven, .workingValues = true},
};

using ExtBlock = void (*)(ElementCadr&, const ExtCadrFacts&);

// The fold expression appends the tables in the order they are listed, all against the one facts
// value, so listing kExtChannelVersionRows first puts its rows first.
template <const auto&... Rows>
void AddExtBlocks(ElementCadr& frame, const ExtCadrFacts& facts) {
    (AddElementCadrRows(frame, Rows, facts), ...);
}

// Each kind's blocks after the header; null for none. A kind not listed sends its headers alone.
struct ExtDevFrameBlocks {
    // Matched against device.GetSubType() by FindExtDevFrameBlocks.
    uint16_t kind;
    // A null block adds no rows; the frame keeps only the header written by the Collect function.
    ExtBlock config;
    ExtBlock method;
};
// Only the first entry of a kind is ever found. CND, ASD and HS have no method block, so their
// method frames carry the header alone.
constexpr ExtDevFrameBlocks kExtDevFrameBlocks[] = {
    {EXT_DEV_AS, AddExtBlocks<kExtChannelVersionRows, kExtSamplerThermRows>, AddExtBlocks<kExtSamplerMethodRows>},
    {EXT_DEV_HSS, AddExtBlocks<kExtChannelVersionRows>, AddExtBlocks<kExtHeadspaceMethodRows>},
    {EXT_DEV_GAS, AddExtBlocks<kExtChannelVersionRows>, AddExtBlocks<kExtGasSamplerMethodRows>},
    {EXT_DEV_CND, AddExtBlocks<kExtConditionerConfigRows>, nullptr},
    {EXT_DEV_TDS, AddExtBlocks<kExtDesorberConfigRows>, AddExtBlocks<kExtDesorberMethodRows>},
    {EXT_DEV_PYR, AddExtBlocks<kExtChannelRows>, AddExtBlocks<kExtIsoThermMethodRows>},
    {EXT_DEV_ASD, AddExtBlocks<kExtChannelVersionRows, kExtSamplerThermRows>, nullptr},
    {EXT_DEV_BON, AddExtBlocks<kExtBonConfigRows>, AddExtBlocks<kExtIsoThermMethodRows>},
    {EXT_DEV_PRL, AddExtBlocks<kExtChannelRows>, AddExtBlocks<kExtProgramPyrolyserMethodRows>},
    {EXT_DEV_DES, AddExtBlocks<kExtChannelVersionRows>, AddExtBlocks<kExtProgramDesorberMethodRows>},
    {EXT_DEV_HS, AddExtBlocks<kExtHydroSensorConfigRows>, nullptr},
    {EXT_DEV_CHB, AddExtBlocks<kExtChannelVersionRows>, AddExtBlocks<kExtCryoHubMethodRows>},
    {EXT_DEV_ED, AddExtBlocks<kExtManualConfigRows>, AddExtBlocks<kExtManualMethodRows>},
};

// Linear search over the thirteen entries; null for a kind not in the table.
const ExtDevFrameBlocks* FindExtDevFrameBlocks(uint16_t kind) {
    for (const ExtDevFrameBlocks& blocks : kExtDevFrameBlocks) {
        if (blocks.kind == kind) {
            return &blocks;
        }
    }
    return nullptr;
}

// The device's method record of the slot; a slot past 255 stays past the slots rather than wrapping onto one.
uint8_t ExtRecordSlot(uint16_t methodSlot) { return methodSlot > 255 ? 255 : static_cast<uint8_t>(methodSlot); }

// Gathers every fact once per frame, before any row is added, so each row test reads the same
// snapshot of the panel, the chromatograph and the device.
ExtCadrFacts ExtDevFacts(CPanel& panel, CExtDev& device, uint16_t methodSlot) {
    CChromatograph& chrom = *panel.GetChrom();
    ExtCadrFacts f;
    // The status value is turned into a bool by comparing it with zero.
    f.gasModule = panel.Status().IsGasModulePresent() != 0;
    f.thermostats10 = ListCount(chrom.GetThermostatsCountByType(10));
    f.thermostats3 = ListCount(chrom.GetThermostatsCountByType(3));
    f.regulatorsGM = ListCount(chrom.GetRegCountByTypes(REG_TYPE_GM));
    f.clapans = ListCount(chrom.GetClapansCount());
    f.taps = ListCount(chrom.GetTapsCount());
    // Both tests are needed: the modification alone says nothing unless the device is a headspace
    // sampler.
    f.pressures = device.GetSubType() == EXT_DEV_HSS && device.GetModification() == 2;
    f.methodControlled = device.IsMethodControlled();
    f.manualDesorber = device.IsManualModel();
    // Only the manual device fills a regulator slot and sets a drive type.
    f.regulator0 = device.HasRegulator(0);
    // ExtType 5 picks the valve-and-tap rows; any other value picks the port row.
    f.valveDriven = device.GetExtType() == 5;
    // The slot is clamped to 8 bits first: for example, slot 300 asks for record 255, and slot 7
    // asks for record 7.
    const CExtDev::StepCounts steps = device.GetStepCounts(ExtRecordSlot(methodSlot));
    // Fills f.steps from the StepCounts in order; any entries it leaves untouched stay zero from
    // the initializer.
    std::copy(steps.begin(), steps.end(), f.steps);
    return f;
}

}  // namespace

// The frame is built at slot 0 and always gets the config header; the return value is the frame's
// count as ElementCadr reports it, whether or not any rows were added.
uint16_t CollectExtDevConfigCadr(CPanel& panel, TextCadrTable& table, CExtDev& device, uint16_t connection) {
    ElementCadr frame(panel, table, device, connection, 0);
    frame.Header(ElementCadrKeys::kConfigHeader);
    const ExtDevFrameBlocks* blocks = FindExtDevFrameBlocks(device.GetSubType());
    if (blocks != nullptr && blocks->config != nullptr) {
        // The facts are gathered only when a block exists, and at the working slot, because
        // configuration rows read no programme steps of a chosen slot.
        blocks->config(frame, ExtDevFacts(panel, device, METHOD_SLOT_WORK));
    }
    return frame.Count();
}

uint16_t CollectExtDevMethodCadr(CPanel& panel, TextCadrTable& table, CExtDev& device, uint16_t connection,
                                 uint16_t methodSlot) {
    // The same methodSlot goes to the frame, where its rows are read, and to the facts, where the
    // step counts are taken, so the two stay on one slot.
    ElementCadr frame(panel, table, device, connection, methodSlot);
    frame.Header(ElementCadrKeys::kMethodHeader);
    const ExtDevFrameBlocks* blocks = FindExtDevFrameBlocks(device.GetSubType());
    if (blocks != nullptr && blocks->method != nullptr) {
        blocks->method(frame, ExtDevFacts(panel, device, methodSlot));
    }
    return frame.Count();
}
