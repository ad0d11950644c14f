#include "files/ConfigFile.h"

// The configuration file is not read yet: a new element keeps its defaults.
bool ReadThermElementConfig(CChromatograph&, CPanel&, uint8_t) { return false; }
