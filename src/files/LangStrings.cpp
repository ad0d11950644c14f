#include "files/LangStrings.h"

// No language table is loaded yet: every text is missing, so callers fall back to their bare numbering.
std::string GetLangString(uint16_t, uint16_t) { return std::string(); }
