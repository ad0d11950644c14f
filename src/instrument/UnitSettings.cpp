// The service code's length check.
#include "instrument/UnitSettings.h"

#include <algorithm>

namespace {

// The keyboard remembers the last ten digits, so a longer code could never be typed.
constexpr size_t kMaxServiceCodeLength = 10;

}  // namespace

bool UnitSettings::SetServiceCode(const std::string& code) {
    if (code.empty() || code.size() > kMaxServiceCodeLength ||
        !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    serviceCode = code;
    return true;
}
