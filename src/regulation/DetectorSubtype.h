// The detector subtypes and what each one is: its element class, flame and thermostat, kept as a table.
#pragma once

#include <cstdint>
#include <string_view>

// The 16-bit subtype of a detector element.
enum DetectorSubtype : uint16_t {
    DET_FID = 0,
    DET_NPD = 1,
    DET_PID = 2,
    DET_FPD = 3,
    DET_ECD = 4,
    DET_TCD = 5,
    DET_ADC = 6,
    DET_HID = 7,
    DET_PDD = 8,
    DET_CCD = 9,
    DET_AAD = 10,
    DET_OTHER = 11,
};

// The element class the amplifier board creates for a subtype.
enum class DetectorClass : uint8_t { Plain, Pid, Pfd, Ezd, Dtp };

struct DetectorSubtypeRow {
    uint16_t code;
    std::string_view shortName;  // device name of the PC protocol
    DetectorClass kind;
    bool flame;
    bool needsThermostat;
};

// The row of a subtype; null for a code above 11.
const DetectorSubtypeRow* FindDetectorSubtype(uint16_t code);

// Codes outside the table have no flame and need a thermostat, like "OTHER".
bool IsFlameSubtype(uint16_t code);
bool SubtypeNeedsThermostat(uint16_t code);
DetectorClass DetectorClassOf(uint16_t code);
