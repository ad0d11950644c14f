// The unit's language file built into the simulation, laid down on a fresh data directory.
#pragma once

#include <string_view>

namespace platform::sim {

// The unit's own language file "rus.ini" as the repository holds it, built into the simulation.
std::string_view ShippedLanguageFile();

}  // namespace platform::sim
