// The view submenus of the elements: one read-only row per live value.
#pragma once

class CAGS;
class CALS;
class CAVS;
class CClapan;
class CConditioner;
class CDetector;
class CGasIndicator;
class CInjector;
class CManualExtDev;
class CMenu2;
class CSingleTherm;
class CTap;
class CVaporizer;

// The view builders of the element sections: each appends to the element's node one read-only row per live
// value the operator may watch (temperatures, gas set points and readings, positions, signals, accessory
// values). The rows carry only their binding; the redraw fills their values. A missing thermostat or gas
// index leaves its row out. Called with mainMutex held by whoever rebuilds the section.
void MenuTapViewCollect(CMenu2* node, const CTap& tap);
void MenuClapanViewCollect(CMenu2* node, const CClapan& clapan);
void MenuDetectorViewCollect(CMenu2* node, const CDetector& detector);
void MenuVaporizerViewCollect(CMenu2* node, const CVaporizer& vaporizer);
void MenuSingleThermViewCollect(CMenu2* node, const CSingleTherm& singleTherm);
void MenuInjectorViewCollect(CMenu2* node, const CInjector& injector);
void MenuGasIndicatorViewCollect(CMenu2* node, const CGasIndicator& indicator);
void MenuALSViewCollect(CMenu2* node, const CALS& device);
void MenuAVSViewCollect(CMenu2* node, const CAVS& device);
void MenuAGSViewCollect(CMenu2* node, const CAGS& device);
void MenuConditionerViewCollect(CMenu2* node, const CConditioner& device);
void MenuManualExtDevViewCollect(CMenu2* node, const CManualExtDev& device);
