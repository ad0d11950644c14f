// The frame that carries one part of a file a PC downloads.
#pragma once

#include <cstdint>

class CPanel;
class TextCadrTable;

// One part of the download buffer (the scheme file "SCGet" read) as one "MSX" entry of type "b": the bytes
// as upper-case hexadecimal text, ValuesCount the byte count. An empty buffer gives an empty entry.
void CollectFilePartCadr(CPanel& panel, TextCadrTable& table, uint32_t part);
