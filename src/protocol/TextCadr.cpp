// The text entries and the table that collects them.
#include "protocol/TextCadr.h"

#include <algorithm>

#include "base/TextUtils.h"
#include "protocol/ParamDictionary.h"
#include "services/NameDictionary.h"

namespace {

// Shared empty text: operator[] returns a reference, so positions without storage need one object
// that outlives every caller.
const std::string kNoText;

}  // namespace

const std::string& TextCadrValues::operator[](size_t position) const {
    return position < values_.size() ? values_[position] : kNoText;
}

// Storage grows to position + 1. For example, Set(5, ...) on an empty store makes 6 texts, with
// positions 0-4 empty.
bool TextCadrValues::Set(size_t position, std::string_view text) {
    if (position >= kTextCadrValueCapacity) {
        return false;
    }
    if (position >= values_.size()) {
        values_.resize(position + 1);
    }
    AssignWithoutControlBytes(values_[position], text);
    return true;
}

// A self-copy returns at once. Example: the source holds 2 texts, this store holds 4, and count is
// 5. Positions 0-1 are copied, 2-3 are cleared, and the loop stops at 4, where neither store has
// text.
void TextCadrValues::CopyFrom(const TextCadrValues& source, size_t count) {
    if (&source == this) {
        return;
    }
    count = std::min<size_t>(count, kTextCadrValueCapacity);
    for (size_t i = 0; i < count; ++i) {
        if (i < source.values_.size()) {
            Set(i, source.values_[i]);
        } else if (i < values_.size()) {
            values_[i].clear();
        } else {
            break;
        }
    }
}

// The table holds one entry more than the capacity; the last one is the spare entry that
// out-of-range positions fall to.
TextCadrTable::TextCadrTable() : cadrs_(std::make_unique<TextCadr[]>(kTextCadrCapacity + 1)) {}

TextCadr& TextCadrTable::Cadr(size_t position) {
    return cadrs_[std::min<size_t>(position, kTextCadrCapacity)];
}

const TextCadr& TextCadrTable::Cadr(size_t position) const {
    return cadrs_[std::min<size_t>(position, kTextCadrCapacity)];
}

// With no dictionary handed, a static empty one answers, so callers need no null test.
const NameDictionary& TextCadrTable::DevNames() const {
    static const NameDictionary none;
    return names_ != nullptr ? *names_ : none;
}

const ParamDictionary& TextCadrTable::Params() const {
    static const ParamDictionary none;
    return params_ != nullptr ? *params_ : none;
}

bool TextCadrHasRoom(const TextCadrTable& table) {
    return table.CadrCount() < kTextCadrCapacity;
}

TextCadr& NextTextCadr(TextCadrTable& table) {
    return table.Cadr(table.CadrCount());
}

// Position ValuesCount is below 120 here, so Set cannot refuse.
bool AddTextCadrValue(TextCadr& cadr, std::string_view value) {
    if (cadr.ValuesCount >= kTextCadrValueCapacity) {
        return false;
    }
    cadr.Values.Set(cadr.ValuesCount, value);
    ++cadr.ValuesCount;
    return true;
}

bool IncTextCadrCount(TextCadrTable& table) {
    if (table.cadrCount_ >= kTextCadrCapacity) {
        return false;
    }
    ++table.cadrCount_;
    return true;
}

// Values are copied last, so the copy takes exactly the source's ValuesCount positions.
void CopyTextCadr(const TextCadr& source, TextCadr& destination) {
    if (&source == &destination) {
        return;
    }
    destination.DevName = source.DevName;
    destination.DevNumber = source.DevNumber;
    destination.ParamName = source.ParamName;
    destination.ValuesCount = source.ValuesCount;
    destination.TypeLetter = source.TypeLetter;
    destination.Values.CopyFrom(source.Values, source.ValuesCount);
}

// The loop reaches the spare entry too, which keeps the rule that every entry at or above
// CadrCount has ValuesCount 0. The text storage is kept for reuse.
void ClearTextCadr(TextCadrTable& table) {
    for (size_t i = 0; i <= kTextCadrCapacity; ++i) {
        table.cadrs_[i].ValuesCount = 0;
    }
    table.cadrCount_ = 0;
}

void NameTextCadr(TextCadr& cadr, std::string_view devName, int32_t devNumber, std::string_view paramName,
                  std::string_view typeLetter) {
    cadr.DevName = devName;
    cadr.DevNumber = devNumber;
    cadr.ParamName = paramName;
    cadr.TypeLetter = typeLetter;
}
