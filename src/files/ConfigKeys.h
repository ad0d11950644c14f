// The keys of the configuration file's sections as one table, shared by its writer and its readers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The keys of the configuration file's sections, shared by its writer and its readers. Each row says what the
// writer puts after the key and when, and how a reader applies the value. The conditions are bits of a mask
// that the writer and the readers work out for the element at hand (ConfigConditions in the sources).

namespace configkeys {

// Conditions an element may meet; a row is written (or applied) when every bit it names holds.
enum Condition : uint32_t {
    kReg0 = 1u << 0,          // regulator slot 0 filled
    kReg1 = 1u << 1,
    kReg2 = 1u << 2,
    kTherm = 1u << 3,         // has a thermostat
    kGas0 = 1u << 4,          // has gas channel 0
    kGas1 = 1u << 5,
    kMultiPos = 1u << 6,      // a tap that is a multi-position valve
    kVirtual = 1u << 7,       // a virtual type that is not 0
    kSub1 = 1u << 8,          // subtype 1
    kSub35 = 1u << 9,         // subtype 3 or 5
    kHasInPort = 1u << 10,    // an injector fed from an in-port
    kInPortReg0 = 1u << 11,   // slot 0 of the injector's in-port holds a regulator
    kInPortReg1 = 1u << 12,
    kVaporizer = 1u << 13,    // an in-port with a vaporizer linked
    kTapLinked = 1u << 14,    // an in-port or manual device with a tap linked
    kValveLinked = 1u << 15,
    kLargeVolume = 1u << 16,  // the in-port feeds an injector of subtype 1
    kManual = 1u << 17,       // a manual external device
    kKind3 = 1u << 18,        // external device kinds
    kKind7 = 1u << 19,
    kKind8 = 1u << 20,
    kKind10 = 1u << 21,
    kNeverRead = 1u << 31,    // written only: the readers skip the key
};

// What the writer puts after the key.
enum class Written : uint8_t {
    Param,    // the text of the parameter
    Own,      // a number or name of the element itself, made by the writer's code
    Entries,  // the parameter's sub-indices 0 ... kCalibrationEntries - 1, each under the key and its index
};

// How a reader hands the value to the parameter.
enum class Form : uint8_t {
    Text,  // the trimmed text as it is
    Byte,  // the low 8 bits of the value's number
};

struct Key {
    std::string_view key;
    uint32_t param;    // 0 where no parameter takes the value
    Written written;
    Form form;
    uint32_t writeWhen;
    uint32_t readWhen;  // kNeverRead: not read back; 0: applied to any selected element
    bool toThermostat = false;  // the value belongs to the element's thermostat
};

constexpr uint32_t kCalibrationEntries = 40;
// The prefix a reader recognises the calibration entries by, compared over its 13 characters.
constexpr std::string_view kCalibrationPrefix = "CalibrkoefExt";
constexpr uint32_t kParamCalibration = 686;
constexpr uint32_t kParamChannel = 122;
constexpr uint32_t kParamName = 186;

std::span<const Key> Channel();
std::span<const Key> Tap();
std::span<const Key> Valve();
// The detector's keys before and after those of its subtype.
std::span<const Key> DetectorHead();
std::span<const Key> DetectorTail();
std::span<const Key> Vaporizer();
std::span<const Key> SingleTherm();
std::span<const Key> Door();
std::span<const Key> GasIndicator();
std::span<const Key> InPort();
std::span<const Key> Injector();
std::span<const Key> Thermostat();
std::span<const Key> Regulator();
std::span<const Key> Perifery();

// A detector subtype's own keys, in the order written; `read` says whether the reader applies it.
struct DetectorKey {
    uint16_t subType;
    std::string_view key;
    uint32_t param;
    Form form;
    bool read;
};
std::span<const DetectorKey> DetectorSubtypeKeys();

// The section name of a single thermostat of `subType` ([SINGLETHERM] for those without a name of their own),
// and the subtype a reader takes from a section name (0 for a name that is none of them).
std::string_view SingleThermSection(uint16_t subType);
uint16_t SingleThermSubtypeOf(std::string_view section);

// The first row of `keys` named `key` whose read condition `conditions` meets; null when none.
const Key* FindReadable(std::span<const Key> keys, std::string_view key, uint32_t conditions);

}  // namespace configkeys
