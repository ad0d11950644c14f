// The method submenus of the elements: one editable row per method value.
#pragma once

#include <cstdint>

class CAGS;
class CALS;
class CAVS;
class CClapan;
class CDetector;
class CGasIndicator;
class CInjector;
class CManualExtDev;
class CMenu2;
class CPanel;
class CSingleTherm;
class CTap;
class CVaporizer;

// The method submenus of an element: each builder appends to `node` one editable row per method value of the
// element and of what it owns (thermostat programme, gas programmes, switchings, accessory values), bound to
// method slot `slot` (4 the new method, 5 the current method). Counts of points and switchings are read once
// per build. Missing thermostats and gas channels leave their rows out. Called under mainMutex.
void MenuTapMethodCollect(CMenu2* node, uint8_t slot, CTap& tap, CPanel& panel);
void MenuInjectorMethodCollect(CMenu2* node, uint8_t slot, CInjector& injector, CPanel& panel);
void MenuDetectorMethodCollect(CMenu2* node, uint8_t slot, CDetector& detector, CPanel& panel);
void MenuClapanMethodCollect(CMenu2* node, uint8_t slot, CClapan& clapan, CPanel& panel);
void MenuSingleThermMethodCollect(CMenu2* node, uint8_t slot, CSingleTherm& singleTherm, CPanel& panel);
void MenuGasIndicatorMethodCollect(CMenu2* node, uint8_t slot, CGasIndicator& indicator, CPanel& panel);
void MenuVaporizerMethodCollect(CMenu2* node, uint8_t slot, CVaporizer& vaporizer, CPanel& panel);
void MenuALSMethodCollect(CMenu2* node, uint8_t slot, CALS& sampler, CPanel& panel);
void MenuAVSMethodCollect(CMenu2* node, uint8_t slot, CAVS& sampler, CPanel& panel);
void MenuAGSMethodCollect(CMenu2* node, uint8_t slot, CAGS& sampler, CPanel& panel);
void MenuManualExtDevMethodCollect(CMenu2* node, uint8_t slot, CManualExtDev& device, CPanel& panel);
