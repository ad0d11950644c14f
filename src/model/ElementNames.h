// An element's shown name: a language text and its number.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "model/LangStrings.h"

// An element's name: the text of a language string, a hyphen and the number shown (the stored one + 1).
inline std::string NumberedName(uint16_t langString, uint32_t shownNumber) {
    char name[128];
    std::snprintf(name, sizeof name, "%s-%u", GetLangString(langString, 0).c_str(), shownNumber);
    return name;
}
