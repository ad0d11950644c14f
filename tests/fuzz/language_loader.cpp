// The language loader on any file content: it finishes, and every text it gives is a piece of one line of the
// file (no line feed, no longer than a line the reader takes), whatever number and index are asked for. The
// numbers asked for are the file's own bytes read in pairs, so keys the file names are hit often.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "files/IniText.h"
#include "files/LangStrings.h"

namespace {

void LangFuzzCheckText(const std::string& text) {
    FUZZ_CHECK(text.size() <= kIniLineMax);
    FUZZ_CHECK(text.find('\n') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    LanguageTable table;
    table.Load(content);
    for (size_t i = 0; i + 1 < size; i += 2) {
        const auto id = static_cast<uint16_t>(data[i] | (data[i + 1] << 8));
        for (uint16_t index : {uint16_t{0}, uint16_t{1}, static_cast<uint16_t>(data[i] % 16), uint16_t{255}}) {
            LangFuzzCheckText(table.Get(id, index));
        }
    }
    for (uint16_t id = 0; id < 64; ++id) {
        LangFuzzCheckText(table.Get(id, 0));
    }
    LangFuzzCheckText(IniLastValue(content, "LANGUAGE", "Name"));
    // A second load over the first never breaks the table either.
    table.Load(content);
    LangFuzzCheckText(table.Get(5, 0));
    return 0;
}
