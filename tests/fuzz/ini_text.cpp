// The INI line reader on any file content: the lines put back together are the content, none is empty or
// longer than the limit, a line feed only ends one; keys, values and section names lie inside their line,
// trimmed, and a key holds no '='. Numbers and entry indices read without undefined behaviour.
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "files/IniText.h"

namespace {

bool IniFuzzSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IniFuzzInside(std::string_view part, std::string_view line) {
    return part.empty() || (part.data() >= line.data() && part.data() + part.size() <= line.data() + line.size());
}

bool IniFuzzTrimmed(std::string_view text) {
    return text.empty() || (!IniFuzzSpace(text.front()) && !IniFuzzSpace(text.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    std::string joined;
    for (std::string_view line : IniSplitLines(content)) {
        FUZZ_CHECK(!line.empty() && line.size() <= kIniLineMax);
        FUZZ_CHECK(line.find('\n') == std::string_view::npos || line.find('\n') == line.size() - 1);
        joined.append(line);

        std::string_view key;
        std::string_view value;
        if (IniParseKeyValue(line, key, value)) {
            FUZZ_CHECK(IniFuzzInside(key, line) && IniFuzzInside(value, line));
            FUZZ_CHECK(IniFuzzTrimmed(key) && IniFuzzTrimmed(value));
            FUZZ_CHECK(key.find('=') == std::string_view::npos);
            IniNumber(value);
            uint32_t index = 0;
            for (std::string_view prefix : {"Switch", "Step", ""}) {
                if (IniEntryIndex(key, prefix, index)) {
                    FUZZ_CHECK(key.size() > prefix.size() && key.substr(0, prefix.size()) == prefix);
                    FUZZ_CHECK(key.find_first_not_of("0123456789", prefix.size()) == std::string_view::npos);
                }
            }
        } else {
            FUZZ_CHECK(line.find('=') == std::string_view::npos);
        }
        std::string_view name;
        if (IniParseSection(line, name)) {
            FUZZ_CHECK(IniFuzzInside(name, line) && IniFuzzTrimmed(name));
            FUZZ_CHECK(line.find('[') != std::string_view::npos && line.rfind(']') > line.find('['));
        }
        const std::string_view rest = IniSkipSpaces(line);
        FUZZ_CHECK(IniFuzzInside(rest, line) && (rest.empty() || !IniFuzzSpace(rest.front())));
        FUZZ_CHECK(IniTrimmedLength(line) <= line.size());
    }
    FUZZ_CHECK(joined == content);
    return 0;
}
