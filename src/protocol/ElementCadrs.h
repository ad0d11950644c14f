// The configuration and method frames of every element kind, one builder per kind.
#pragma once

#include <cstdint>

class CChannel;
class CClapan;
class CDetector;
class CExtDev;
class CGasIndicator;
class CInjector;
class CInPort;
class CPanel;
class CSingleTherm;
class CTap;
class CVaporizer;
class TextCadrTable;

// Configuration and method frames of channels, switching valves, vaporizers, single thermostats, detectors,
// injectors, in-ports, gas indicators and accessories. Each
// appends its frame to `table`, reading for PC connection `connection` (1-3); a method frame reads the
// method values of `methodSlot`. Each returns its count for the change budget (see ElementCadr).

uint16_t CollectChannelConfigCadr(CPanel& panel, TextCadrTable& table, CChannel& channel, uint16_t connection);
uint16_t CollectChannelMethodCadr(CPanel& panel, TextCadrTable& table, CChannel& channel, uint16_t connection,
                                  uint16_t methodSlot);

uint16_t CollectTapConfigCadr(CPanel& panel, TextCadrTable& table, CTap& tap, uint16_t connection);
uint16_t CollectTapMethodCadr(CPanel& panel, TextCadrTable& table, CTap& tap, uint16_t connection,
                              uint16_t methodSlot);
uint16_t CollectClapanConfigCadr(CPanel& panel, TextCadrTable& table, CClapan& clapan, uint16_t connection);
uint16_t CollectClapanMethodCadr(CPanel& panel, TextCadrTable& table, CClapan& clapan, uint16_t connection,
                                 uint16_t methodSlot);

uint16_t CollectVaporizerConfigCadr(CPanel& panel, TextCadrTable& table, CVaporizer& vaporizer,
                                    uint16_t connection);
uint16_t CollectVaporizerMethodCadr(CPanel& panel, TextCadrTable& table, CVaporizer& vaporizer,
                                    uint16_t connection, uint16_t methodSlot);
uint16_t CollectSingleThermConfigCadr(CPanel& panel, TextCadrTable& table, CSingleTherm& singleTherm,
                                      uint16_t connection);
uint16_t CollectSingleThermMethodCadr(CPanel& panel, TextCadrTable& table, CSingleTherm& singleTherm,
                                      uint16_t connection, uint16_t methodSlot);

// A detector's frames: its links, the settings of its subtype and the marks of the last samples the connection
// took from its queues.
uint16_t CollectDetectorConfigCadr(CPanel& panel, TextCadrTable& table, CDetector& detector, uint16_t connection);
uint16_t CollectDetectorMethodCadr(CPanel& panel, TextCadrTable& table, CDetector& detector, uint16_t connection,
                                   uint16_t methodSlot);

// An injector's frames, each followed by the frames of its in-port's regulators of slots 0 and 1.
uint16_t CollectInjectorConfigCadr(CPanel& panel, TextCadrTable& table, CInjector& injector, uint16_t connection);
uint16_t CollectInjectorMethodCadr(CPanel& panel, TextCadrTable& table, CInjector& injector, uint16_t connection,
                                   uint16_t methodSlot);

// An in-port's frames, each followed by the frames of its regulators of slots 0-2 and of its thermostat.
uint16_t CollectInPortConfigCadr(CPanel& panel, TextCadrTable& table, CInPort& inPort, uint16_t connection);
uint16_t CollectInPortMethodCadr(CPanel& panel, TextCadrTable& table, CInPort& inPort, uint16_t connection,
                                 uint16_t methodSlot);

// The gas-channel and regulator links of every element that holds them, without a header. Answers the
// number of entries it appended.
uint16_t CollectRegulatorLinksCadr(CPanel& panel, TextCadrTable& table, uint16_t connection);

// A gas indicator's frames, each followed by the frame of its regulator of slot 0.
uint16_t CollectGasIndicatorConfigCadr(CPanel& panel, TextCadrTable& table, CGasIndicator& indicator,
                                       uint16_t connection);
uint16_t CollectGasIndicatorMethodCadr(CPanel& panel, TextCadrTable& table, CGasIndicator& indicator,
                                       uint16_t connection, uint16_t methodSlot);

// An accessory's frames, by its kind.
uint16_t CollectExtDevConfigCadr(CPanel& panel, TextCadrTable& table, CExtDev& device, uint16_t connection);
uint16_t CollectExtDevMethodCadr(CPanel& panel, TextCadrTable& table, CExtDev& device, uint16_t connection,
                                 uint16_t methodSlot);
