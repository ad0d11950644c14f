// The frames of the gas side of the instrument: gas channels' settings, programmes and regulation data.
#pragma once

#include <cstdint>
#include <string_view>

class CElement;
class CGasChannel;
class CPanel;
class TextCadrTable;

// Appends the gas side of the instrument for PC connection index `connection` (0-2; `number` is its
// connection number 1-3): for every gas channel of every regulator that serves an element, its settings and
// what its queues collected since the last call (regulation data, set points, readings, FV values), under
// each element it feeds with that element's "GCA"/"GCB"/"GCC" prefix, or under "G" and its own number when
// it feeds none; then the ambient pressure, every gas board's "EP" and each inlet's total flow ("PF").
void CollectGasChannelCadr(CPanel& panel, TextCadrTable& table, uint8_t connection, uint16_t number);

// The steps of one gas channel. `regulatorElement` is the element whose regulator slot holds the channel's
// regulator; a view is a device name and number with the prefix of the parameter names ("" for "G").
void AddGasChannelSettingsLinked(CPanel& panel, TextCadrTable& table, CGasChannel& gasChannel,
                                 CElement* regulatorElement, uint16_t number);
void AddGasChannelSettings(CPanel& panel, TextCadrTable& table, CGasChannel& gasChannel, CElement* element,
                           std::string_view devName, int32_t devNumber, uint16_t number, std::string_view prefix);
// Regulation data of the channel with index `k` (0-2) in its regulator: "DF", "DS", "DT".
void CollectGasChannelData(CPanel& panel, TextCadrTable& table, uint8_t connection, CGasChannel& gasChannel,
                           uint8_t k);
void AddGasChannelDataStream(CPanel& panel, TextCadrTable& table, uint8_t connection, CGasChannel& gasChannel,
                             std::string_view devName, int32_t devNumber, uint8_t k, std::string_view prefix);
void CollectGasChannelSetPoints(CPanel& panel, TextCadrTable& table, uint8_t connection, CGasChannel& gasChannel);
void AddGasChannelSetPointStream(CPanel& panel, TextCadrTable& table, uint8_t connection, CGasChannel& gasChannel,
                                 std::string_view devName, int32_t devNumber);
void CollectGasChannelReadings(CPanel& panel, TextCadrTable& table, uint8_t connection, CGasChannel& gasChannel,
                               CElement* regulatorElement);
void AddGasChannelReadingStream(CPanel& panel, TextCadrTable& table, uint8_t connection, CGasChannel& gasChannel,
                                std::string_view devName, int32_t devNumber, CElement* element);
void CollectGasChannelFVStream(CPanel& panel, TextCadrTable& table, uint8_t connection, CGasChannel& gasChannel,
                               CElement* element);
