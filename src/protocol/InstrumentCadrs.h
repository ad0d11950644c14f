// The frames of the instrument as a whole: settings, boards, date and time, lists.
#pragma once

#include <cstdint>

class CChromatograph;
class CPanel;
class TextCadrTable;

// Frames of the instrument as a whole. Each appends its entries, in wire order, to the table for PC
// connection `connection` (1-3, the source of every read) and leaves a full table to the adders.

// Settings a PC reads once after it connects: serial number, modes, access, auto-load and blowing methods,
// sounds, addresses, calibration, clock and sleep, the model, the board-change notice, the first door's drive
// and the SD-card error.
void CollectSettingsCadr(CPanel& panel, TextCadrTable& table, CChromatograph& chromatograph, uint16_t connection);
// Board numbers and calibration of gas modules and functional regulators, and the heater, tap and fan tables
// of power boards, board by board in device-list order.
void CollectBoardsCadr(CPanel& panel, TextCadrTable& table, uint16_t connection);
// The instrument's date and time, and the position of everything that switches; every third send cycle.
void CollectDateTimeCadr(CPanel& panel, TextCadrTable& table, uint16_t connection);
// The method names (to load, to delete) and the virtual devices (to remove).
void CollectListsCadr(CPanel& panel, TextCadrTable& table, uint16_t connection);

// The number of method files as the frames count them (low 8 bits); 0 without a file system.
uint32_t MethodFilesCount(const CPanel& panel);
