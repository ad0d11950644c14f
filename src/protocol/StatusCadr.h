// The element status frame of one PC connection.
#pragma once

#include <cstdint>

class CPanel;
class TextCadrTable;

// The element status frame of one PC connection: the opening entry, then per element what keeps the instrument
// from being ready and which elements no channel uses. `connection` is the PC connection 1-3 the adders read
// for, `connectionIndex` (0-2) selects the values last reported to that connection; a change entry goes out
// when its value differs from that, and the new value counts as reported only once its entry is in the table.
void CollectStatusCadr(CPanel& panel, TextCadrTable& table, uint16_t connection, uint8_t connectionIndex);
