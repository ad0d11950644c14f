// Drawing the menu on the display: titles, values, the cursor mark, and only the rows that changed.
#include "ui/MenuShow.h"

#include <cstring>
#include <string>

#include "base/TextUtils.h"
#include "model/LangStrings.h"
#include "platform/Console.h"
#include "ui/I2CPanel.h"
#include "ui/Menu2.h"
#include "ui/MenuLangStrings.h"

namespace {

// Values end in the column left of the cursor mark.
constexpr int kValueLastColumn = kScreenColumns - 2;

using MenuRow = std::array<char, kScreenColumns + 1>;

// Each row starts as 20 spaces with a terminator at index 20, so a shorter text leaves spaces, not
// bytes from an earlier row. The writers below only touch columns 0 to 19, so the terminator stays
// in place.
void ClearMenuRow(MenuRow& row) {
    row.fill(' ');
    row[kScreenColumns] = '\0';
}

// A null text counts as empty. strnlen stops at 20, so a longer title is cut to the row width and
// no more than 20 bytes are ever copied into a row.
size_t MenuTextLength(const char* text) { return text == nullptr ? 0 : strnlen(text, kScreenColumns); }

// Left-aligned from column 0, at most 20 characters.
void PutLeft(MenuRow& row, const char* text) { std::memcpy(row.data(), text, MenuTextLength(text)); }

// Right-aligned so that its last character falls in column 18; what would fall before column 0 is dropped.
void PutRight(MenuRow& row, const std::string& value) {
    // For "12.5" (size 4), start is 19 - 4 = 15, so the characters land in columns 15 to 18 and
    // column 19 stays free for the cursor mark. For a 22-character value, start is -3 and its
    // first three characters are skipped.
    const int start = kValueLastColumn + 1 - static_cast<int>(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const int column = start + static_cast<int>(i);
        if (column >= 0) {
            row[static_cast<size_t>(column)] = value[i];
        }
    }
}

std::string ValueString(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// An out-of-range case number is printed on the console: the first number is 1 when it came from
// the edit text and 2 when it came from the stored case value. Case 0 is then shown instead, or
// nothing when the child has no cases at all.
std::string ChoiceText(CMenu2& child, bool editCase, uint8_t number) {
    if (number < child.GetCaseCount()) {
        return child.GetCase(number);
    }
    platform::Con().Print("ERROR: CMenu: CaseValue too much\n");
    platform::Con().Printf("%d CaseCount = %d %d\n", editCase ? 1 : 2, number, child.GetCaseCount());
    return child.GetCaseCount() > 0 ? child.GetCase(0) : std::string();
}

// Picks the text for the right-hand side. A choice with a value shows a case text. A row being
// edited shows editText, with a second value joined by a slash. Any other row shows its stored
// value and second value, or only the second value when it has no first one.
void PutChildValue(MenuRow& row, CMenu2& child, bool editingHere, const char* editText) {
    if (child.GetKind() == MENU_KIND_CHOICE && child.HasValue()) {
        // The edit byte is read only when this row is being edited and editText is not null;
        // otherwise the stored case value is used.
        const bool editCase = editingHere && editText != nullptr;
        const uint8_t number = editCase ? static_cast<uint8_t>(editText[0]) : child.GetCaseValue();
        PutRight(row, ChoiceText(child, editCase, number));
    } else if (editingHere && child.HasValue()) {
        std::string value = ValueString(editText);
        if (child.IsSecret() != 0) {
            // One star per byte hides the edited text but keeps its length, so the right alignment
            // does not move.
            value.assign(value.size(), '*');
        }
        if (child.HasValue2()) {
            value = ValueString(child.GetValue2Text()) + "/" + value;
        }
        PutRight(row, value);
    } else if (child.HasValue()) {
        std::string value = ValueString(child.GetValueText());
        if (child.HasValue2()) {
            // Appended piece by piece: GCC 12 at -O3 misreads "/" + std::string as an overlapping copy.
            value += '/';
            value += ValueString(child.GetValue2Text());
        }
        PutRight(row, value);
    } else if (child.HasValue2()) {
        PutRight(row, ValueString(child.GetValue2Text()));
    }
}

// Compares, keeps in the shadow and sends the changed part of one row; false when the write failed, which
// ends the drawing.
bool SendMenuRow(MenuDisplay& display, int row, const MenuRow& text) {
    // Row r starts at byte 20r of the shadow; for example, row 2 starts at byte 40.
    char* shadowRow = display.shadow.data() + row * kScreenColumns;
    const int column = MenuFirstChange(display, shadowRow, text.data());
    // The shadow is updated even when the write then fails. MenuWriteRow has set forceRedraw in
    // that case, so the next drawing sends every row from column 0 whatever the shadow holds.
    std::memcpy(shadowRow, text.data(), kScreenColumns);
    // -1 from MenuFirstChange means the row is unchanged: nothing is sent, and that counts as
    // success.
    return column == -1 || MenuWriteRow(display, row, text.data(), column) != -1;
}

bool SendTitleRow(MenuDisplay& display, CMenu2& node) {
    const char* title = node.GetUseAltTitle() != 0 ? node.GetAltTitle() : node.GetTitle();
    const size_t length = MenuTextLength(title);
    MenuRow row;
    ClearMenuRow(row);
    // The title is centred with integer division: a 7-character title starts at (20 - 7) / 2 = 6
    // and fills columns 6 to 12. A 20-character title starts at column 0.
    std::memcpy(row.data() + (kScreenColumns - length) / 2, title, length);
    return SendMenuRow(display, 0, row);
}

}  // namespace

int MenuFirstChange(const MenuDisplay& display, const char* shadowRow, const char* rowText) {
    // While the redraw is forced, the shadow is ignored and the whole row counts as changed.
    if (display.forceRedraw != 0) {
        return 0;
    }
    for (int column = 0; column < kScreenColumns; ++column) {
        if (shadowRow[column] != rowText[column]) {
            return column;
        }
    }
    return -1;
}

int MenuWriteRow(MenuDisplay& display, int row, const char* rowText, int column) {
    // The position byte is column + 32 * row; for example, row 2, column 5 gives 69. Only the 20 -
    // column bytes from the first change on are sent.
    const int result = ShowDisplay(rowText + column, kScreenColumns - column,
                                   static_cast<uint8_t>(column + 32 * row));
    if (result == -1) {
        display.forceRedraw = 1;
    }
    return result;
}

void MenuShowList(MenuDisplay& display, CMenu2* node) {
    // If the title write fails, drawing stops and forceRedraw stays set, so the next call sends
    // every row again.
    if (node == nullptr || !SendTitleRow(display, *node)) {
        return;
    }
    for (int r = 1; r < kScreenRows; ++r) {
        MenuRow row;
        ClearMenuRow(row);
        // Children 0 to 2 go on rows 1 to 3. With fewer children, the remaining rows are sent
        // blank, which clears what was there before.
        if (r <= node->GetChildCount()) {
            PutLeft(row, node->GetChild(static_cast<uint8_t>(r - 1))->GetTitle());
        }
        if (!SendMenuRow(display, r, row)) {
            return;
        }
    }
    // The flag is cleared only here. Every early return above leaves it set.
    display.forceRedraw = 0;
}

void MenuShow(MenuDisplay& display, CMenu2* node, uint8_t editing, const char* editText) {
    if (node == nullptr) {
        return;
    }
    if (node->GetKind() == MENU_KIND_LIST) {
        // The list drawing clears the force flag itself, and only once all four rows went out.
        MenuShowList(display, node);
        return;
    }
    if (!SendTitleRow(display, *node)) {
        return;
    }
    const uint8_t count = node->GetChildCount();
    // k is the child shown on row 1. For example, with 5 children and GetTop() at 7, k is 2, so
    // the rows show children 2, 3 and 4.
    uint8_t k = count > 0 ? static_cast<uint8_t>(node->GetTop() % count) : 0;
    for (int r = 1; r < kScreenRows; ++r) {
        MenuRow row;
        ClearMenuRow(row);
        // A node without children shows the language's empty-menu text on row 1 and blank rows
        // below it.
        if (r == 1 && count == 0) {
            std::string text;
            Utf8ToDisplayString(text, GetLangString(kLangMenuEmpty, 0).c_str());
            PutLeft(row, text.c_str());
        }
        if (r <= count) {
            CMenu2& child = *node->GetChild(k);
            PutLeft(row, child.GetTitle());
            // GetCursorRow() is compared with screen rows 1 to 3, not with child indexes.
            const bool cursorRow = r == node->GetCursorRow();
            PutChildValue(row, child, editing != 0 && cursorRow, editText);
            if (cursorRow) {
                row[kScreenColumns - 1] = kMenuCursorMark;
            }
            // k wraps to 0 after the last child. For example, with 5 children and top 3, the rows
            // show children 3, 4 and 0. Because r <= count, no child appears twice.
            k = static_cast<uint8_t>(k + 1 == count ? 0 : k + 1);
        }
        // Any NUL byte a value string put into the row is sent as a space.
        for (int c = 0; c < kScreenColumns; ++c) {
            if (row[static_cast<size_t>(c)] == '\0') {
                row[static_cast<size_t>(c)] = ' ';
            }
        }
        if (!SendMenuRow(display, r, row)) {
            return;
        }
    }
    display.forceRedraw = 0;
}
