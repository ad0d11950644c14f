// The frame of the slowly changing values that go with each detector's signal.
#pragma once

#include <cstdint>

class CPanel;
class TextCadrTable;

// Appends, for every detector, the slowly changing values that go with its signal: source supply voltages
// ("MSV", "SSV") by source type, the bridge state of a thermal-conductivity detector ("CS", "CS!", "BLS"),
// the possible-signal notice once, and the source type ("Source"). `number` is the PC connection number 1-3.
void CollectSignalValuesCadr(CPanel& panel, TextCadrTable& table, uint16_t number);
