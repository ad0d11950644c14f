// The menu renderer on the 4 x 20 display.
#pragma once

#include <array>
#include <cstdint>

class CMenu2;

// The menu renderer on the 4 x 20 display. It keeps what the display is believed to show and sends a row
// only from its first changed column on. Callers hold mainMutex.

constexpr int kScreenRows = 4;
constexpr int kScreenColumns = 20;
// The cursor mark, a glyph of the display's font, in the last column of the cursor row.
constexpr char kMenuCursorMark = static_cast<char>(0xFD);

// What the display is believed to show.
struct MenuDisplay {
    // Row r in bytes 20r..20r+19; zero at start, so the first drawing sends every row.
    std::array<char, kScreenRows * kScreenColumns> shadow{};
    // 1: the display cannot be trusted (a write failed, or it shows what another drew), so every row is sent
    // from column 0 until a drawing has sent all four rows.
    uint8_t forceRedraw = 0;
};

// Draws the node: its title centred on row 0, three children with their values below, the cursor mark. While
// `editing`, the cursor row shows `editText` in place of the child's value (for a choice the first byte is
// the number of the choice shown). A list screen (kind 61) is drawn by MenuShowList.
void MenuShow(MenuDisplay& display, CMenu2* node, uint8_t editing, const char* editText);
// The list screen: the title and the titles of children 0-2, without cursor or values.
void MenuShowList(MenuDisplay& display, CMenu2* node);
// 0 while the redraw is forced; otherwise the first column where the row differs from the shadow row, or -1.
int MenuFirstChange(const MenuDisplay& display, const char* shadowRow, const char* rowText);
// Sends the row from column `column` on; a failed write (-1) forces the next drawing to send everything.
int MenuWriteRow(MenuDisplay& display, int row, const char* rowText, int column);
