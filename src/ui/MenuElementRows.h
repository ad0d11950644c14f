// Row pieces shared by the element submenus: gas rows and their titles.
#pragma once

#include <cstdint>
#include <string>

class CElement;
class CGasChannel;
class CMenu2;
class CRegulator;

// Row pieces shared by the element sub-menus (views, method menus, readiness list).

// Language texts of the gas rows: entry m of the flow text names the channel's control mode m.
constexpr uint16_t kLangGasRowPressure = 354;
constexpr uint16_t kLangGasRowFlowByMode = 358;

// Parameter codes of a gas channel's read-only pair: set point in force, measured value (flow for a
// flow-controlling channel, pressure otherwise).
constexpr int32_t kParamGasSetPointInForce = 692;
constexpr int32_t kParamGasMeasured = 691;

// The number a row binds: the element's own UniqueNumber. Detectors and regulators hide it behind their
// board's number of the same name, so every row reads it through the root class.
int32_t MenuElementNumber(const CElement& element);

// The title of a gas channel's row: entry m of text 358 when the channel controls flow, m being its mode in
// method slot `slot` (0 for the views, 5 for the method menus), otherwise text 354.
std::string MenuGasRowTitle(const CGasChannel& channel, uint8_t slot);
// The same title for channel 0 of a regulator (the readiness list reads the regulator, not a gas index).
std::string MenuRegulatorGasTitle(const CRegulator& regulator, uint8_t slot);

// A read-only two-value row on the gas channel: set point in force and measured value, class 0. Null when
// `node` takes no more rows.
CMenu2* MenuGasViewRow(CMenu2* node, const std::string& title, const CGasChannel& channel);
