// The table of configuration keys per section: what each writes and applies, and under which conditions.
#include "files/ConfigKeys.h"

#include <array>

namespace configkeys {

namespace {

// One-letter aliases keep each table row on one line. A Key row reads in this order: key,
// parameter, what is written, form, write condition, read condition, and optionally toThermostat.
constexpr Written P = Written::Param;
constexpr Written O = Written::Own;
constexpr Form T = Form::Text;
constexpr Form B = Form::Byte;
// Selecting keys and the keys the readers handle by their own code are not applied from the table.
constexpr uint32_t kByCode = kNeverRead;

// The StartNumber row is marked kByCode, which equals kNeverRead, so FindReadable always skips it.
// The reader's own code uses StartNumber to pick the channel. Economy has read condition 0, so it
// is applied to whichever channel is selected.
constexpr std::array kChannelKeys = {
    Key{"StartNumber", 0, O, T, 0, kByCode},
    Key{"Economy", 213, P, T, 0, 0},
};

// For several rows the write and read conditions differ. Name is both written and read only for a
// multi-position valve. The Leakless pair is written when gas channel 0 exists but is never read
// back. RegulatorSecondExist has parameter 0 and exists only for the writer.
constexpr std::array kTapKeys = {
    Key{"VirtualType", 0, O, T, kVirtual, kByCode},
    Key{"PhysicalNumber", 190, P, T, 0, kByCode},
    Key{"StartNumber", 122, P, B, 0, 0},
    Key{"Name", 186, P, T, kMultiPos, kMultiPos},
    Key{"Thermostat", 142, P, T, kTherm, 0},
    Key{"TapType", 353, P, B, 0, 0},
    Key{"RegulatorFirst", 143, P, T, kReg0, 0},
    Key{"RegulatorSecondExist", 0, O, T, 0, kNeverRead},
    Key{"RegulatorSecond", 144, P, T, kReg1, 0},
    Key{"StartPosition", 166, P, B, 0, 0},
    Key{"NotRetToStartPos", 194, P, B, 0, 0},
    Key{"LeaklessControl", 265, P, T, kGas0, kNeverRead},
    Key{"LeaklessValue", 266, P, T, kGas0, kNeverRead},
    Key{"Mode", 472, P, B, kGas0, 0},
    Key{"GasType", 137, P, B, kGas0, 0},
    Key{"GasTypeSecond", 181, P, B, kGas1, 0},
};

// Apart from the selecting PhysicalNumber, every valve row is written and applied without
// conditions.
constexpr std::array kValveKeys = {
    Key{"PhysicalNumber", 190, P, T, 0, kByCode},
    Key{"StartNumber", 122, P, B, 0, 0},
    Key{"RegulatorFirst", 143, P, T, kReg0, 0},
    Key{"GasType", 137, P, B, 0, 0},
    Key{"StartPosition", 166, P, B, 0, 0},
    Key{"NotRetToStartPos", 194, P, B, 0, 0},
};

// UniqueNumber is the row the reader selects the detector by. Name is written but never read.
// GasType and GasTypeSecond are written only when their regulator slot is filled, yet they are
// applied to any selected detector.
constexpr std::array kDetectorHeadKeys = {
    Key{"UniqueNumber", 136, P, T, 0, kByCode},
    Key{"Name", 0, O, T, 0, kNeverRead},
    Key{"StartNumber", 122, P, B, 0, 0},
    Key{"UseOldGasBoard", 175, P, B, 0, 0},
    Key{"Thermostat", 142, P, T, kTherm, 0},
    Key{"RegulatorFirst", 143, P, T, kReg0, 0},
    Key{"RegulatorSecond", 144, P, T, kReg1, 0},
    Key{"RegulatorThird", 145, P, T, kReg2, 0},
    Key{"Frequency", 135, P, B, 0, 0},
    Key{"GasType", 137, P, B, kReg0, 0},
    Key{"GasTypeSecond", 181, P, B, kReg1, 0},
};

// These rows are written after the subtype's own keys, and all of them are written and applied
// unconditionally.
constexpr std::array kDetectorTailKeys = {
    Key{"PossibileSignalValue", 173, P, T, 0, 0},
    Key{"UseDAC", 178, P, B, 0, 0},
    Key{"KoefDAC", 179, P, B, 0, 0},
    Key{"OffsetDAC", 180, P, T, 0, 0},
    Key{"UseFilter", 185, P, B, 0, 0},
    Key{"CompName", 186, P, T, 0, 0},
    Key{"UserType", 188, P, B, 0, 0},
};

// By subtype: 0 FID, 1 NPD, 2 PID, 3 FPD, 4 ECD, 5 TCD, 6 ADC, 7 HID, 9 CCD, 10 AAD; the others have none.
constexpr std::array kDetectorSubtypeKeys = {
    DetectorKey{0, "BurningLevel", 124, T, true},   DetectorKey{0, "H2Inc", 125, T, true},
    DetectorKey{0, "Candle", 146, B, true},         DetectorKey{0, "FlameControl", 154, B, true},
    DetectorKey{1, "BurningLevel", 124, T, true},   DetectorKey{1, "H2Inc", 125, T, true},
    DetectorKey{1, "Candle", 146, B, true},         DetectorKey{1, "FlameControl", 154, B, true},
    DetectorKey{2, "StartPosition", 166, B, true},  DetectorKey{2, "FlameControl", 154, B, true},
    DetectorKey{3, "SypplyFEY", 126, B, true},      DetectorKey{3, "ZeroBackground", 127, T, true},
    DetectorKey{3, "BurningLevel", 124, T, true},   DetectorKey{3, "H2Inc", 125, T, true},
    DetectorKey{3, "Candle", 146, B, true},         DetectorKey{3, "FlameControl", 154, B, true},
    DetectorKey{4, "Current", 133, T, true},
    DetectorKey{5, "Power", 128, B, true},          DetectorKey{5, "Offset", 129, T, true},
    DetectorKey{5, "Spiral", 130, B, true},         DetectorKey{5, "Inversion", 131, B, true},
    DetectorKey{5, "BalanceControl", 176, B, true},
    DetectorKey{6, "Polarity", 183, B, true},       DetectorKey{6, "Gain", 184, B, true},
    DetectorKey{6, "Range", 187, B, false},
    DetectorKey{7, "Voltage", 182, T, true},        DetectorKey{7, "Polarity", 183, B, false},
    DetectorKey{7, "Gain", 184, B, false},          DetectorKey{7, "Range", 187, B, false},
    DetectorKey{9, "Power", 128, B, true},          DetectorKey{9, "Offset", 129, T, true},
    DetectorKey{9, "Sensor", 132, B, true},         DetectorKey{9, "BalanceControl", 176, B, true},
    DetectorKey{10, "Range", 187, B, true},
};

// The heater number follows Number so that a heater channel configured later finds its section.
constexpr std::array kVaporizerKeys = {
    Key{"Number", 0, O, T, 0, kByCode},
    Key{"PhysicalNumber", 0, O, T, kTherm, kByCode},
    Key{"HeatingType", 618, P, B, kTherm, kTherm, true},
};

// The kSub35 rows are both written and read only for subtypes 3 and 5. The kSub1 rows are written
// only for subtype 1 but have read condition 0, so any single thermostat takes them.
// RegulatorFirst additionally needs slot 0 filled to be written, but reading needs only kSub35.
// HeatingType goes to the element's thermostat.
constexpr std::array kSingleThermKeys = {
    Key{"Number", 0, O, T, 0, kByCode},
    Key{"PhysicalNumber", 0, O, T, kTherm, kByCode},
    Key{"StartNumber", 122, P, B, 0, 0},
    Key{"SubType", 0, O, T, 0, kNeverRead},
    Key{"HeatingType", 618, P, B, kTherm, kTherm, true},
    Key{"RegulatorFirstExist", 0, O, T, kSub35, kNeverRead},
    Key{"RegulatorFirst", 143, P, T, kSub35 | kReg0, kSub35},
    Key{"GasType", 137, P, B, kSub35, kSub35},
    Key{"TempLessDet", 301, P, B, kSub1, 0},
    Key{"TempLessVap", 303, P, B, kSub1, 0},
    Key{"Prelaunch", 302, P, B, kSub1, 0},
};

// There are no conditions. The reader sends every key of the section to the first door.
constexpr std::array kDoorKeys = {
    Key{"MaxSteps", 401, P, T, 0, 0},
    Key{"CountStepsToPreOpen", 402, P, T, 0, 0},
    Key{"CountAddSteps", 403, P, T, 0, 0},
    Key{"Reverse", 404, P, B, 0, 0},
};

// Factor and GasType are written only when regulator slot 0 is filled. Their read condition is 0,
// so the reader applies them to any indicator it has made.
constexpr std::array kGasIndicatorKeys = {
    Key{"VirtualType", 0, O, T, 0, kByCode},
    Key{"StartNumber", 122, P, B, 0, 0},
    Key{"RegulatorFirst", 143, P, T, kReg0, 0},
    Key{"GasType", 137, P, B, kReg0, 0},
    Key{"Factor", 421, P, T, kReg0, 0},
    Key{"IgnoreOutOfRange", 422, P, B, 0, 0},
};

// Vaporizer, Tap, Valve and LargeVolume are written only when their link exists. They are applied
// whenever read, because their read condition is 0.
constexpr std::array kInPortKeys = {
    Key{"VirtualType", 0, O, T, 0, kByCode},
    Key{"UseOldGasBoard", 175, P, B, 0, 0},
    Key{"RegulatorFirst", 143, P, T, kReg0, 0},
    Key{"RegulatorSecond", 144, P, T, kReg1, 0},
    Key{"RegulatorThird", 145, P, T, kReg2, 0},
    Key{"GasType", 137, P, B, 0, 0},
    Key{"Type", 280, P, B, 0, 0},
    Key{"Vaporizer", 281, P, B, kVaporizer, 0},
    Key{"Tap", 294, P, B, kTapLinked, 0},
    Key{"Valve", 283, P, B, kValveLinked, 0},
    Key{"OnColumn", 287, P, B, 0, 0},
    Key{"CompName", 289, P, T, 0, 0},
    Key{"PressureSplit", 272, P, B, 0, 0},
    Key{"LargeVolume", 291, P, B, kLargeVolume, 0},
};

// The subtype-1 group is applied whatever the selected injector's subtype.
constexpr std::array kInjectorKeys = {
    Key{"VirtualType", 0, O, T, 0, kByCode},
    Key{"StartNumber", 122, P, B, 0, 0},
    Key{"InPort", 271, P, B, kHasInPort, 0},
    Key{"CompName", 186, P, T, 0, 0},
    Key{"UseOldGasBoard", 175, P, B, 0, 0},
    Key{"RegulatorFirst", 143, P, T, kInPortReg0, 0},
    Key{"RegulatorSecond", 144, P, T, kInPortReg1, 0},
    Key{"GasType", 137, P, B, 0, 0},
    Key{"ColumnType", 264, P, B, 0, 0},
    Key{"H2Compensation", 0, O, T, 0, kByCode},
    Key{"InputPressure", 260, P, B, kSub1, 0},
    Key{"ColumnOut", 262, P, B, kSub1, 0},
    Key{"PressureInOut", 263, P, T, kSub1, 0},
    Key{"ColumnLength", 254, P, T, kSub1, 0},
    Key{"ColumnDiametr", 255, P, T, kSub1, 0},
    Key{"HeliumEconomy", 273, P, B, kSub1, 0},
    Key{"LeaklessControl", 265, P, B, kGas0, kGas0},
    Key{"LeaklessValue", 266, P, T, kGas0, kGas0},
};

// PhysicalNumberWithBoard selects the thermostat through the reader's own code. Every other row is
// unconditional.
constexpr std::array kThermostatKeys = {
    Key{"PhysicalNumberWithBoard", 636, P, T, 0, kByCode},
    Key{"MaxTemperature", 503, P, T, 0, 0},
    Key{"BlowingTemperature", 510, P, T, 0, 0},
    Key{"TempControlMode", 638, P, B, 0, 0},
    Key{"Cryo", 639, P, B, 0, 0},
    Key{"CoolantType", 640, P, B, 0, 0},
    Key{"LimitTemp", 641, P, T, 0, 0},
    Key{"MinTemp", 642, P, T, 0, 0},
    Key{"CritTemp", 643, P, T, 0, 0},
    Key{"CryoTimeout", 644, P, T, 0, 0},
    Key{"CryoTimefault", 645, P, T, 0, 0},
    Key{"CryoPrelaunch", 646, P, B, 0, 0},
    Key{"DoorPermitCondition", 650, P, B, 0, 0},
    Key{"IgnoreHeaterPermit", 651, P, B, 0, 0},
    Key{"CoolingSpeed", 652, P, T, 0, 0},
    Key{"HeatingSpeed", 654, P, T, 0, 0},
};

// The calibration entries are applied by their prefix, by the reader's own code.
constexpr std::array kRegulatorKeys = {
    Key{"PhysicalNumberWithBoard", 636, P, T, 0, kByCode},
    Key{"CoolingGasFirst", 457, P, T, 0, 0},
    Key{"CoolingGasSecond", 458, P, T, 0, 0},
    Key{"CoolingGasThird", 459, P, T, 0, 0},
    Key{"BurningGasFirst", 460, P, T, 0, 0},
    Key{"BurningGasSecond", 461, P, T, 0, 0},
    Key{"BurningGasThird", 462, P, T, 0, 0},
    Key{"BlowingGasFirst", 463, P, T, 0, 0},
    Key{"BlowingGasSecond", 464, P, T, 0, 0},
    Key{"BlowingGasThird", 465, P, T, 0, 0},
    Key{"EconomyCharge", 474, P, T, 0, 0},
    Key{kCalibrationPrefix, kParamCalibration, Written::Entries, T, 0, kByCode},
    Key{"CalibrationPress", 687, P, T, 0, 0},
    Key{"ZeroCalibrPress", 688, P, T, 0, 0},
    Key{"Multiplier", 689, P, T, 0, 0},
};

// GasType appears twice, with the same parameter and form. FindReadable returns the first row
// whose read condition holds. A kind-10 device matches the first row; a manual device without
// kKind10 fails the first row and matches the second. ExtType and ExtPort are written only for
// manual devices, but their read condition is 0, so any device with such a key takes them.
constexpr std::array kPeriferyKeys = {
    Key{"VirtualType", 0, O, T, kManual, kByCode},
    Key{"ExtType", 188, O, B, kManual, 0},
    Key{"ExtPort", 1208, O, B, kManual, 0},
    Key{"PortNumber", 0, O, T, 0, kByCode},
    Key{"Type", 0, O, T, 0, kByCode},
    Key{"StartNumber", 122, P, B, 0, kByCode},
    Key{"LimitTemp", 641, P, T, kKind3, kKind3},
    Key{"ComprWorkTime", 1037, P, T, kKind3, kKind3},
    Key{"ComprMeltTime", 1038, P, T, kKind3, kKind3},
    Key{"MaxTempPeltier", 1220, P, T, kKind7, kKind7},
    Key{"MaxTempCoolant", 1222, P, T, kKind7, kKind7},
    Key{"MaxTempInlet", 1221, P, T, kKind7, kKind7},
    Key{"MaxTimePressure", 1223, P, T, kKind7, kKind7},
    Key{"MaxTimePeltier", 1224, P, T, kKind7, kKind7},
    Key{"MaxTimeCoolant", 1225, P, T, kKind7, kKind7},
    Key{"BakingTime", 1112, P, T, kKind8, kKind8},
    Key{"BakingTemp", 1113, P, T, kKind8, kKind8},
    Key{"MeasUnits", 1165, P, B, kKind10, kKind10},
    Key{"GasType", 137, P, B, kKind10, kKind10},
    Key{"RegulatorFirstExist", 0, O, T, kManual, kNeverRead},
    Key{"RegulatorFirst", 143, P, T, kManual | kReg0, kManual},
    Key{"GasType", 137, P, B, kManual, kManual},
    Key{"Tap", 294, P, B, kManual | kTapLinked, kManual},
    Key{"Valve", 283, P, B, kManual | kValveLinked, kManual},
    Key{"Thermostat", 142, P, T, kTherm, 0},
};

// The index is the subtype. Entry 0 is used for subtype 0 and for any subtype past the end.
constexpr std::array<std::string_view, 6> kSingleThermSectionNames = {
    "SINGLETHERM", "COLUMN", "TRANSLINE", "METANATOR", "EXTRACOLUMN", "REACTOR",
};

}  // namespace

// Each accessor returns a view over a static constexpr array, so the span stays valid for the
// whole run.
std::span<const Key> Channel() { return kChannelKeys; }
std::span<const Key> Tap() { return kTapKeys; }
std::span<const Key> Valve() { return kValveKeys; }
std::span<const Key> DetectorHead() { return kDetectorHeadKeys; }
std::span<const Key> DetectorTail() { return kDetectorTailKeys; }
std::span<const Key> Vaporizer() { return kVaporizerKeys; }
std::span<const Key> SingleTherm() { return kSingleThermKeys; }
std::span<const Key> Door() { return kDoorKeys; }
std::span<const Key> GasIndicator() { return kGasIndicatorKeys; }
std::span<const Key> InPort() { return kInPortKeys; }
std::span<const Key> Injector() { return kInjectorKeys; }
std::span<const Key> Thermostat() { return kThermostatKeys; }
std::span<const Key> Regulator() { return kRegulatorKeys; }
std::span<const Key> Perifery() { return kPeriferyKeys; }
std::span<const DetectorKey> DetectorSubtypeKeys() { return kDetectorSubtypeKeys; }

// Subtypes 1 to 5 get their own names, for example 2 → "TRANSLINE". Subtype 0, or 6 and above,
// gives "SINGLETHERM".
std::string_view SingleThermSection(uint16_t subType) {
    return subType >= 1 && subType < kSingleThermSectionNames.size() ? kSingleThermSectionNames[subType]
                                                                      : kSingleThermSectionNames[0];
}

// Both "SINGLETHERM" and "COLUMN" map to 1, and "TRANSLINE" maps to 2. Any name not in the list
// gives 0, which SectionOf takes to mean the section is not a single thermostat.
uint16_t SingleThermSubtypeOf(std::string_view section) {
    if (section == kSingleThermSectionNames[0]) {
        return 1;
    }
    for (uint16_t subType = 1; subType < kSingleThermSectionNames.size(); ++subType) {
        if (section == kSingleThermSectionNames[subType]) {
            return subType;
        }
    }
    return 0;
}

// A row matches only when its parameter is nonzero, it lacks kNeverRead, and every bit of readWhen
// is set in `conditions`. For example, Tap's Name row (readWhen kMultiPos, bit 6) matches
// conditions 0x48 but not 0x08. A readWhen of 0 always passes. Because kByCode equals kNeverRead,
// selecting keys are never returned. Row order decides between duplicate names.
const Key* FindReadable(std::span<const Key> keys, std::string_view key, uint32_t conditions) {
    for (const Key& row : keys) {
        if (row.key == key && row.param != 0 && (row.readWhen & kNeverRead) == 0 &&
            (conditions & row.readWhen) == row.readWhen) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace configkeys
