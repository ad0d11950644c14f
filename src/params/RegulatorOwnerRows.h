// Rows that valves, taps, gas indicators and single thermostats share: their regulators and gas channels.
#pragma once

#include <cstdint>
#include <string>

#include "params/ElementParams.h"

class CRegulator;
class CRegulatorOwner;
class CSwitcher;

// Rows that valves, taps, gas indicators and single thermostats share: their regulators, gas types and gas
// channels, and the read side of their switching programmes.

// The regulator named by board (high byte) and channel (low byte) of the value's low 16 bits, taken away
// from every element that held it; null (the lookup prints why) when there is none.
CRegulator* TakeRegulatorByPhysNumber(const ElementParamRequest& request, const ParamValue& value);
// "%d" of the board and channel of the regulator in `slot`; the text stays as it is for an empty slot.
std::string& GetRegulatorPhysNumber(const CRegulatorOwner& owner, uint8_t slot, std::string& out);
// The PC number of the sub-th regulator of the gas boards, which feed these elements; a sub-index beyond 255
// reads nothing.
std::string& GetGasBoardRegulatorByIndex(const ElementParamRequest& request, std::string& out);

// The gas type of gas index 0 (or 1): a value above `highest` stores `highest`.
void SetOwnerGasType(CRegulatorOwner& owner, uint8_t gasIndex, const ParamValue& value, uint8_t highest);
// "%d" of the EqualNumber + 1 of the gas channel serving the gas index; left alone when none serves it.
std::string& GetOwnerGasChannelNumber(const CRegulatorOwner& owner, uint8_t gasIndex, std::string& out);

// The request handed to the gas channel serving the gas index; nothing when none serves it.
void SetOwnerGasChannelParam(const ElementParamRequest& request, const CRegulatorOwner& owner, uint8_t gasIndex,
                             const ParamValue& value);
// The gas channel asked with the low byte of the source, as the gas-channel rows expect.
void GetOwnerGasChannelParam(const ElementParamRequest& request, const CRegulatorOwner& owner, uint8_t gasIndex,
                             std::string& out);
// The request handed to the regulator in slot 0 with the given source and method slot; nothing without one.
void SetOwnerRegulatorParam(const ElementParamRequest& request, const CRegulatorOwner& owner, ParamSource source,
                            uint8_t slot, const ParamValue& value);
void GetOwnerRegulatorParam(const ElementParamRequest& request, const CRegulatorOwner& owner, std::string& out);

// One field of one switching step, by sub-index: with three fields per step (enabled, position, time) or two
// (enabled, time). The time reads in minutes.
std::string& GetSwitchingField(const CSwitcher& switcher, uint8_t slot, uint32_t sub, bool threeFields,
                               std::string& out);
