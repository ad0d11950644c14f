#pragma once

#include <cstdint>

class CChannel;
class CClapan;
class CPanel;
class CSingleTherm;
class CTap;
class CVaporizer;
class TextCadrTable;

// Configuration and method frames of channels, switching valves, vaporizers and single thermostats. Each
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
