// The status frame of one accessory for one PC connection, and its received data as hex text.
#pragma once

#include <cstdint>
#include <string_view>

class CExtDev;
class CPanel;
class TextCadrTable;

// The status frame of one accessory for one PC connection: its working-method set points ("*" entries), a
// few parameters and the readings that connection has not received yet, by the accessory's kind. Readings
// leave the accessory's queue of `connection` (0-2) as they go into the table; `source` (connection + 1) is
// the requesting connection of every parameter read. The table is appended to; nothing is sent here.
void CollectExtDevStatusCadr(CPanel& panel, TextCadrTable& table, CExtDev& device, uint8_t connection,
                             uint16_t source);

// The accessory's received data records as one "C" entry of lower-case hex texts, oldest first, at most ten
// a call. Only the main user's connection takes them, so each record reaches one PC once; for any other
// connection, or a full table, the records stay queued.
void AddExtDevHexData(std::string_view devName, uint16_t devNumber, CPanel& panel, TextCadrTable& table,
                      CExtDev& device, uint8_t connection, uint16_t source);
