// The boot loader of a simulated accessory, so a firmware update of an accessory can be run and tested.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace platform::sim {

class SimSerialPorts;

// What the loader of a simulated accessory is set to: its ident text, where it stores an image, and faults.
struct SimLoaderOptions {
    static constexpr uint32_t kLoaderBaud = 19200;
    // Hex byte pairs with one separator each, as the package names the accessory.
    std::string ident = "4A 01 FF";
    // The file the received image is written to; empty: the loader's own (SetImagePath).
    std::string imagePath;
    // The first arrival of every k-th block is answered NAK (0: never).
    uint32_t nakEvery = 0;
    // The reply to the first arrival of this block (counted from 1) is lost (0: none).
    uint32_t loseReplyOf = 0;
    // The loader announces a text that is not its ident.
    bool wrongIdent = false;
};

// The boot loader of a simulated accessory. At 19200 baud it announces "<ident>| once a second until the unit
// answers with the ident's bytes, then receives XMODEM-CRC: "C" once a second until the first block, ACK for
// a good block, NAK for a bad CRC, number or complement, ACK without storing for a block sent again, ACK for
// EOT, after which it writes the image and the accessory restarts in its own profile. It hears only bytes the
// unit sent at its speed. Step runs on the accessory's thread; the rest may be called from any thread.
class SimAccessoryLoader {
public:
    static constexpr uint64_t kAnnounceMicros = 1000000;
    static constexpr size_t kBlockBytes = 133;

    void Begin(const SimLoaderOptions& options);
    // Where a load stores its image when its options name no file (the simulation's data directory).
    void SetImagePath(const std::string& path);
    bool Active() const;
    // Waits for a running load to end (its image stored), at most `limit`; whether it has ended.
    bool WaitEnded(std::chrono::milliseconds limit) const;
    // One look at the line; true once, when the image has been stored and the loader has ended.
    bool Step(SimSerialPorts& ports, const std::string& device, Clock& clock);

    // What the last load stored (empty until an EOT came), and its counts.
    std::vector<uint8_t> StoredImage() const;
    bool IdentHeard() const;
    size_t BlocksStored() const;
    size_t NaksSent() const;
    size_t RepeatsAcked() const;
    size_t LostBytes() const;

    // The bytes an ident text stands for: one per hex pair, pairs three characters apart.
    static std::vector<uint8_t> IdentBytes(const std::string& ident);
    static uint16_t BlockCrc(const uint8_t* bytes, size_t n);

private:
    enum class Phase { Off, Ident, Receive };

    void TakeIdent(std::vector<uint8_t>& out, uint64_t now);
    bool TakeBlocks(std::vector<uint8_t>& out, uint64_t now);
    bool TakeBlock(std::vector<uint8_t>& out);
    void Store();

    mutable std::mutex mutex_;
    mutable std::condition_variable ended_;
    SimLoaderOptions options_;
    std::string imagePath_;
    Phase phase_ = Phase::Off;
    std::vector<uint8_t> rx_;
    uint64_t nextAnnounce_ = 0;
    uint64_t nextC_ = 0;
    bool identHeard_ = false;
    bool firstBlock_ = false;
    uint8_t expected_ = 1;
    bool nakedThis_ = false;
    bool lostOnce_ = false;
    std::vector<uint8_t> image_;
    std::vector<uint8_t> stored_;
    size_t naks_ = 0;
    size_t repeats_ = 0;
    size_t lost_ = 0;
};

}  // namespace platform::sim
