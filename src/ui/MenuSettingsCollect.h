// The settings submenus of the elements: one row per configuration value.
#pragma once

#include <cstdint>

class CClapan;
class CDetector;
class CDoor;
class CExtDev;
class CGasIndicator;
class CInjector;
class CMenu2;
class CPanel;
class CSingleTherm;
class CTap;
class CVaporizer;

// The settings submenus of an element: each builder appends to `node` one row per configuration value of the
// element and of what it owns, bound to class `addrClass` (always 0, the working values), then "Next" and
// "Back". Missing thermostats, regulators and gas channels leave their rows out. Called under mainMutex.
void MenuTapSettingsCollect(CMenu2* node, int32_t addrClass, CTap& tap, CPanel& panel);
void MenuVaporizerSettingsCollect(CMenu2* node, int32_t addrClass, CVaporizer& vaporizer, CPanel& panel);
void MenuInjectorSettingsCollect(CMenu2* node, int32_t addrClass, CInjector& injector, CPanel& panel);
void MenuDetectorSettingsCollect(CMenu2* node, int32_t addrClass, CDetector& detector, CPanel& panel);
void MenuClapanSettingsCollect(CMenu2* node, int32_t addrClass, CClapan& clapan, CPanel& panel);
void MenuGasIndicatorSettingsCollect(CMenu2* node, int32_t addrClass, CGasIndicator& indicator, CPanel& panel);
void MenuExtDevSettingsCollect(CMenu2* node, int32_t addrClass, CExtDev& device, CPanel& panel);
void MenuSingleThermSettingsCollect(CMenu2* node, int32_t addrClass, CSingleTherm& singleTherm, CPanel& panel);
// A door's node is made under the settings section `section` and filled at once.
void MenuDoorSettingsCollect(CMenu2* section, int32_t addrClass, CDoor& door, CPanel& panel);
