// The value forms of the accessories' parameter tables and the hex data rows they share.
#include "params/ExtDevRows.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "accessories/ExtDev.h"
#include "base/NumberConversion.h"
#include "base/TextUtils.h"
#include "instrument/Panel.h"
#include "model/ClockThread.h"
#include "platform/Console.h"

namespace {

// Times above this many seconds store the fixed count of 10000000 hundredths instead of going
// through the rounding formula.
constexpr double kExtMaxSeconds = 100000.0;
constexpr uint32_t kExtMaxSecondsCount = 10000000;  // 100000 s in hundredths
constexpr int64_t kExtMaxWholeMinutes = 100000;
constexpr uint32_t kExtHundredthsPerMinute = 6000;
// The record's length byte holds the payload count + 1: 254 bytes of payload at most.
constexpr size_t kExtMaxHexDataChars = 508;
constexpr uint8_t kExtDataFrameType = 4;

}  // namespace

std::optional<int64_t> ExtTenthsForm(const ParamValue& value) {
    const std::optional<double> v = value.GetReal();
    if (!v) {
        return std::nullopt;
    }
    // Truncation goes toward zero, so 12.37 gives 123 and -0.15 gives -1.
    return model::TruncToInt64(*v * 10.0);
}

std::string& FormatExtTenthsCount(std::string& out, int64_t tenths) {
    // The division is done on the whole count in double precision, so 123 prints as "12.3".
    return FormatParam(out, "%1.1f", static_cast<double>(tenths) / 10.0);
}

std::string& FormatExtTenths(std::string& out, float value) {
    return FormatParam(out, "%1.1f", static_cast<double>(value));
}

std::optional<uint32_t> SecondsToTimeCount(const ParamValue& value) {
    const std::optional<double> seconds = value.GetReal();
    if (!seconds) {
        return std::nullopt;
    }
    if (*seconds > kExtMaxSeconds) {
        return kExtMaxSecondsCount;
    }
    // The added half hundredth keeps a value held just below an exact hundredth from losing it:
    // 0.29 held as 0.28999… gives 29.499, so 29 rather than 28.
    return model::TruncToUint32((*seconds + 0.005) * 100.0);
}

void SetTimeInSeconds(TimeValue& time, const ParamValue& value) {
    if (const std::optional<uint32_t> count = SecondsToTimeCount(value)) {
        time.Set(*count);
    }
}

std::string& FormatTimeInSeconds(std::string& out, const TimeValue& time) {
    return FormatParam(out, "%g", static_cast<double>(time.GetValueInSeconds()));
}

uint32_t WholeMinutesToTimeCount(const ParamValue& value) {
    // Clamping before the multiply keeps the product within 600000000, which fits the 32-bit
    // count; 5 minutes gives 30000.
    const int64_t minutes = std::clamp<int64_t>(value.GetInt(), 0, kExtMaxWholeMinutes);
    return static_cast<uint32_t>(minutes * kExtHundredthsPerMinute);
}

void SetTimeInWholeMinutes(TimeValue& time, const ParamValue& value) { time.Set(WholeMinutesToTimeCount(value)); }

std::string& FormatTimeInWholeMinutes(std::string& out, const TimeValue& time) {
    // Integer division drops any part minute, so 8999 hundredths read as 1.
    return FormatParam(out, "%d", static_cast<int>(time.Get() / kExtHundredthsPerMinute));
}

void QueueExtDevHexData(CPanel& panel, CExtDev& device, std::string_view text, bool logLine) {
    if (text.size() % 2 != 0 || text.size() > kExtMaxHexDataChars) {
        return;
    }
    std::string bytes;
    HexToBytes(bytes, text, text.size(), 0);
    // The length check above keeps this at 254 bytes or fewer, so the count and count + 1 both fit
    // a byte.
    const auto count = static_cast<uint8_t>(bytes.size());
    PeripheralCadr record{};
    // The length counts the frame type byte as well as the payload.
    record.Length = static_cast<uint8_t>(count + 1);
    record.Data[0] = kExtDataFrameType;
    std::memcpy(record.Data + 1, bytes.data(), count);
    if (logLine) {
        const ClockThread* clock = panel.GetGlobalTime();
        // Without a clock the logged time prints as zeros.
        const int minutes = clock != nullptr ? static_cast<int>(clock->GetMinutesOfHour()) : 0;
        const int seconds = clock != nullptr ? static_cast<int>(clock->GetSecondsOfMinute()) : 0;
        const int tenths = clock != nullptr ? static_cast<int>(clock->GetTenths()) : 0;
        platform::Con().Printf("%2.2d:%2.2d.%2.2d CPanel AddDataToDevice len = %d\n", minutes, seconds, tenths,
                               record.Length);
    }
    device.AddDataToSend(record);
}
