// The language loader on any file content: it finishes, and every text it gives is a piece of one line of the
// file (no line feed, no longer than a line the reader takes), whatever number and index are asked for. The
// numbers asked for are the file's own bytes read in pairs, so keys the file names are hit often.
// Not 1000 inputs/s: an input asks hundreds of texts, and each lookup's lock checks its order and hold time.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "files/IniText.h"
#include "files/LanguageFiles.h"

namespace {

void LangFuzzCheckText(const std::string& text) {
    FUZZ_CHECK(text.size() <= kIniLineMax);
    FUZZ_CHECK(text.find('\n') == std::string::npos);
}

// Asks the table each number and index once per input: a text file repeats its byte pairs, and every lookup
// takes the table's lock, so asking again would only cost time.
class Asker {
public:
    explicit Asker(const LanguageTable& table) : table_(table) {}
    ~Asker() {
        for (const uint16_t id : touched_) {
            Asked()[id] = 0;
        }
    }
    Asker(const Asker&) = delete;
    Asker& operator=(const Asker&) = delete;

    void Ask(uint16_t id, uint16_t index) {
        // A bit for each index the input asks for: 0-15, and 255.
        const uint32_t bit = uint32_t{1} << (index < 16 ? index : 16);
        uint32_t& asked = Asked()[id];
        if ((asked & bit) != 0) {
            return;
        }
        if (asked == 0) {
            touched_.push_back(id);
        }
        asked |= bit;
        LangFuzzCheckText(table_.Get(id, index));
    }

private:
    static std::array<uint32_t, 0x10000>& Asked() {
        static auto* asked = new std::array<uint32_t, 0x10000>{};  // lives as long as the process
        return *asked;
    }
    const LanguageTable& table_;
    std::vector<uint16_t> touched_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    LanguageTable table;
    LoadLanguageText(table, content);
    {
        Asker asker(table);
        for (size_t i = 0; i + 1 < size; i += 2) {
            const auto id = static_cast<uint16_t>(data[i] | (data[i + 1] << 8));
            for (uint16_t index : {uint16_t{0}, uint16_t{1}, static_cast<uint16_t>(data[i] % 16), uint16_t{255}}) {
                asker.Ask(id, index);
            }
        }
        for (uint16_t id = 0; id < 64; ++id) {
            asker.Ask(id, 0);
        }
    }
    LangFuzzCheckText(IniLastValue(content, "LANGUAGE", "Name"));
    // A second load over the first never breaks the table either.
    LoadLanguageText(table, content);
    LangFuzzCheckText(table.Get(5, 0));
    return 0;
}
