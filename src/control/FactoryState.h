// What the card of a delivered instrument holds, written by the unit's own writers on its first start.
#pragma once
// What the card of a delivered instrument holds, laid down by the unit's own writers the first time it starts
// on an empty card: the configuration that ties the found detectors to their heaters, the flame detector to its
// gases and the carrier to an inlet on the first channel; the architecture file with the heaters' powers; the
// existing-elements and counters files; and one method for the first channel (the column oven from 50 degrees,
// held 1 min, at 20 degrees a minute to 200, held 2 min, the flame detector lit, the carrier at a fixed
// pressure), saved as the panel saves a method.
#include <cstdint>
#include <string>

namespace platform {
class FileSystem;
}
class CChromatograph;
class CPanel;

namespace factory {

// The factory method: its name in the method list, the file it is saved in on the new card (the first of
// the methods directory, so also the first of the list) and the channel it is for.
inline constexpr const char* kMethodName = "Factory";
inline constexpr const char* kMethodFileName = "1";
inline constexpr const char* kMethodFile = "/mnt/mmc/Methods/1";
inline constexpr uint8_t kMethodIndex = 0;
inline constexpr uint8_t kMethodChannel = 0;

// Its column programme (degrees, seconds, degrees a minute), carrier pressure (kPa) and detector set points.
inline constexpr float kColumnStart = 50.0f;
inline constexpr uint32_t kColumnStartHold = 60;
inline constexpr float kColumnRate = 20.0f;
inline constexpr float kColumnEnd = 200.0f;
inline constexpr uint32_t kColumnEndHold = 120;
inline constexpr float kCarrierPressure = 100.0f;
inline constexpr float kFlameDetectorTemp = 250.0f;
inline constexpr float kOtherDetectorTemp = 150.0f;
// The whole analysis: the start hold, the ramp and the final hold.
inline constexpr uint32_t kAnalysisSeconds =
    kColumnStartHold + static_cast<uint32_t>((kColumnEnd - kColumnStart) * 60.0f / kColumnRate) + kColumnEndHold;

// The heater power a detector or vaporizer block is fitted with (the column's comes from its board).
inline constexpr uint16_t kBlockHeaterPower = 100;

}  // namespace factory

class FactoryState {
public:
    // Configures the model the start-up found as the factory does and writes the card's files. The caller holds
    // mainMutex (it runs in the start-up, before the link and the keyboard exist). Empty when every part was
    // laid down, else what the instrument lacks or which file could not be written.
    static std::string Lay(CChromatograph& chrom, CPanel& panel, const platform::FileSystem& files);

    // The factory method's configuration and method values alone (slot 0), without writing anything.
    static std::string Configure(CChromatograph& chrom, CPanel& panel);
};
