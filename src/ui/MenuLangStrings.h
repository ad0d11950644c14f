// The language string numbers of the menu nodes and screens.
#pragma once

#include <cstdint>

// The language strings of the menu nodes and screens (their texts come from the loaded language file).
constexpr uint16_t kLangMenuNewMethod = 24;
constexpr uint16_t kLangMenuBack = 29;
constexpr uint16_t kLangMenuNext = 35;           // also the title of the current method's commands
constexpr uint16_t kLangMenuEmpty = 36;          // a node without children
constexpr uint16_t kLangMenuNewMethodTail = 42;  // ends the new method's channel titles
constexpr uint16_t kLangMenuCurrMethodTail = 43; // ends the current method's channel titles
constexpr uint16_t kLangMenuChannelOf = 127;     // starts the channels' alternative titles
constexpr uint16_t kLangMenuAnalysisTime = 136;
constexpr uint16_t kLangMenuWaitingTime = 137;
constexpr uint16_t kLangMenuSaveCurrMethod = 140;
constexpr uint16_t kLangMenuApplyMethod = 141;
constexpr uint16_t kLangMenuToRoot = 143;
constexpr uint16_t kLangMenuNewMethodAlt = 144;
constexpr uint16_t kLangMenuSaveNewMethod = 145;
constexpr uint16_t kLangMenuCurrMethodAlt = 157;
constexpr uint16_t kLangMenuChannel = 159;
constexpr uint16_t kLangMenuPassword = 227;
constexpr uint16_t kLangMenuPasswordTitle = 228;
constexpr uint16_t kLangMenuBlowing = 343;
constexpr uint16_t kLangMenuSerialNumber = 425;
