// The frames of one element or of all elements, each built by its kind's builder.
#pragma once

#include <cstdint>

class CElement;
class CPanel;
class TextCadrTable;

// Frames of elements chosen by their kind: one element re-sent after it was added, detected or re-wired, and
// every element of the instrument after its configuration or its methods changed as a whole. `connection`
// (1-3) is passed to every builder; each returns the sum of its builders' counts (16 bits, wrapping as the
// pass budget does), whether or not the table had room.

// Configuration and method frame (slot 0) of the element with unique number `number`, for a change record of
// address class `addrClass`: nothing for a class other than 0, an unknown number, or a kind without frames
// of its own (channels, regulators, gas channels, doors, the instrument).
uint16_t CollectElementCadrs(CPanel& panel, TextCadrTable& table, uint32_t addrClass, uint32_t number,
                             uint16_t connection);

// Every element's configuration frame: channels, thermostats, regulators, detectors, vaporizers, taps, clapans,
// single thermostats, accessories, gas indicators, injectors, in-ports.
uint16_t CollectAllConfigCadrs(CPanel& panel, TextCadrTable& table, uint16_t connection);
// Every element's method frame of `methodSlot`: channels, detectors, vaporizers, taps, clapans, single
// thermostats, gas indicators, accessories, injectors, in-ports, thermostats, regulators.
uint16_t CollectAllMethodCadrs(CPanel& panel, TextCadrTable& table, uint16_t connection, uint16_t methodSlot);

// Method frames of slot 0 of one element and of the regulators and thermostat that serve it, by its kind;
// the whole instrument's for the chromatograph itself. Nothing for any other kind.
uint16_t CollectElementMethodFamily(CPanel& panel, TextCadrTable& table, CElement& element, uint16_t connection);
