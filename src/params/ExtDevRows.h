// The shared core of the accessories' parameter tables: their rows, change marks and value forms.
#pragma once

// The shared core of the accessories' parameter tables: the row every kind's table is written in, the change
// marks a row may carry, the value forms of the rows and the rows several kinds share. The dispatch by kind
// (ExtDevParams.cpp) finds the kind's table, makes the row's mark and applies the row.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "accessories/ExtDev.h"
#include "params/ElementParams.h"
#include "params/ParamValue.h"

class TimeValue;

// What a write of a row asks the link to send the device again. The method goes only when the unit itself
// changed the working values (address class 0, slot 0): a PC's copy or the panel's new method is not what the
// device runs. The configuration goes for every class and slot.
enum ExtDevMark : uint8_t {
    EXT_MARK_NONE = 0,
    EXT_MARK_METHOD = 1,  // M
    EXT_MARK_CONFIG = 2,  // C
};

// A row's setter and getter. The dispatch hands them only a device of the table's class, so they may cast it
// to that class with static_cast.
using ExtDevSetter = void (*)(CExtDev& device, const ElementParamRequest& request, const ParamValue& value);
using ExtDevGetter = void (*)(CExtDev& device, const ElementParamRequest& request, std::string& out);

struct ExtDevRow {
    uint32_t param;
    ExtDevMark mark;
    ExtDevSetter set;  // null: a write changes nothing (and marks nothing)
    ExtDevGetter get;  // null: a read leaves the text as the caller passed it
};

// The table of one kind: its rows, and the test that a device really is of the kind's class (a device made
// for a kind whose class is missing answers only the rows every kind shares).
struct ExtDevTable {
    std::span<const ExtDevRow> rows;
    bool (*isOfKind)(const CExtDev& device);
};

// The tables of the kinds (one source each beside ExtDevParams.cpp).
extern const ExtDevTable kAlsParamTable;        // AS and ASD: CALS
extern const ExtDevTable kAvsParamTable;        // HSS: CAVS
extern const ExtDevTable kAgsParamTable;        // GAS: CAGS
extern const ExtDevTable kTDesorberParamTable;  // TDS: CTDesorber
extern const ExtDevTable kConditionerParamTable;  // CND: CConditioner
extern const ExtDevTable kPyrolysisParamTable;    // PYR: CPyrolysis
extern const ExtDevTable kBonParamTable;          // BON: CBON
extern const ExtDevTable kPyrolysisPbParamTable;  // PRL: CPyrolysisPB
extern const ExtDevTable kDesorberPbParamTable;   // DES: CDesorberPB
extern const ExtDevTable kHydroSensorParamTable;  // HS: CHydroSensor
extern const ExtDevTable kCryoHubParamTable;      // CHB: CCryoHub
extern const ExtDevTable kManualExtDevParamTable;  // ED: CManualExtDev

// Value forms ------------------------------------------------------------------------------------------------

// Integer: the leading decimal integer; the caller keeps the low bits its field holds (a cast to the field's
// width), so 300 in an 8-bit field is 44.
inline int32_t ExtIntegerForm(const ParamValue& value) { return value.GetInt(); }

// Byte below N, else D: the value in byte form; a number of N or more stores D.
inline uint8_t ExtByteForm(const ParamValue& value, uint8_t below, uint8_t otherwise) {
    const uint8_t byte = value.GetByte();
    return byte < below ? byte : otherwise;
}

// Tenths in double precision: the value x 10 truncated toward zero; the caller keeps the field's width.
// Nothing for a value that is not a finite number.
std::optional<int64_t> ExtTenthsForm(const ParamValue& value);
// "%1.1f" of a count of tenths / 10 in double precision.
std::string& FormatExtTenthsCount(std::string& out, int64_t tenths);
// "%1.1f" of a value already divided in single precision (the stored tenths / 10 a record gives).
std::string& FormatExtTenths(std::string& out, float value);

// Seconds: above 100000 s the count is 10 000 000 hundredths; otherwise trunc((v + 0.005) x 100); a negative
// time is 0. Nothing for a value that is not a finite number.
std::optional<uint32_t> SecondsToTimeCount(const ParamValue& value);
// Stores the value into `time` when it is a number; otherwise `time` keeps what it had.
void SetTimeInSeconds(TimeValue& time, const ParamValue& value);
// "%g" of the count / 100 in single precision (1234 gives "12.34").
std::string& FormatTimeInSeconds(std::string& out, const TimeValue& time);

// Minutes: MinutesToTimeCount, SetTimeInMinutes and FormatTimeInMinutes of ParamValue.h.

// Whole minutes: the leading integer x 6000 hundredths, computed in 64 bits and capped at 100000 minutes like
// the minutes form; a negative time is 0.
uint32_t WholeMinutesToTimeCount(const ParamValue& value);
void SetTimeInWholeMinutes(TimeValue& time, const ParamValue& value);
// "%d" of the count / 6000, whole.
std::string& FormatTimeInWholeMinutes(std::string& out, const TimeValue& time);

// Rows several kinds share -----------------------------------------------------------------------------------

// The hex data rows 1019 "C~" and 1020 "C": the text's hex pairs become one data record on the device's send
// queue, [?, n + 1, 4, payload]. An odd text, or one longer than 508 characters (the count must fit the
// record's length byte), queues nothing. With `logLine` the console line of the liquid samplers is printed
// before the record is queued, even when a full queue then drops it.
void QueueExtDevHexData(CPanel& panel, CExtDev& device, std::string_view text, bool logLine);
