// The frames that return a channel's saved detector data to a PC.
#pragma once

#include <cstdint>

class CChannel;
class CPanel;
class TextCadrTable;

// Saved detector data of one channel back to a PC after "RLA": each call reads the next record of the data
// file the saver wrote for the channel and adds it as one "RS" entry. The restore state (request, open file)
// is the channel's, so one restore's records are shared by whichever connections' send cycles call first.
// The restore ends, its file closed and its request cleared, at the end of the file, at a record cut short,
// or when no data file can be found or opened (a console line says which). True while the restore runs on.
bool CollectRestoreDataCadr(CPanel& panel, TextCadrTable& table, CChannel& channel);
