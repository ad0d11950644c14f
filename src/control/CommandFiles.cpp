#include "control/CommandFiles.h"

// The method files, the configuration and architecture files and the language list are not read or
// written yet: writers report nothing written, readers change nothing.

uint8_t SaveMethodOfSlot(const platform::FileSystem*, CPanel&, const std::string&, uint8_t, std::string&) {
    return 0;
}
void LoadMethodOfIndex(const platform::FileSystem*, CPanel&, uint8_t, uint8_t) {}
void LoadMethodFile(const platform::FileSystem*, CPanel&, const std::string&) {}
std::string MethodNameOfIndex(const platform::FileSystem*, uint8_t) { return {}; }
std::string MethodFileNameOfIndex(const platform::FileSystem*, uint8_t) { return {}; }
std::string FileOfMethodName(const platform::FileSystem*, const std::string&) { return {}; }
uint8_t DeleteMethodOfIndex(const platform::FileSystem*, CPanel&, uint8_t) { return 0; }
void DeleteConfigAndMethods(const platform::FileSystem*) {}

void ResetMethodSlotOfAll(CChromatograph&, uint8_t) {}

uint8_t SaveConfigFile(CPanel&) { return 0; }
uint8_t SaveArchitectureFile(CPanel&) { return 0; }
std::string LanguageFileNameOfIndex(const platform::FileSystem*, uint16_t) { return {}; }
