#pragma once

// Board images and PC uploads for the firmware tests.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "bus/BusTestSupport.h"
#include "instrument/Panel.h"
#include "control/PanelBoardRig.h"
#include "control/PanelRig.h"
#include "platform/FileSystem.h"
#include "platform/Mutex.h"
#include "platform/sim/SimBus.h"
#include "platform/sim/SteppingClock.h"
#include "regulation/Detector.h"

namespace firmware_rig {

// An image of `size` bytes (at least 8 + the version line) whose trailer names the board and points to the
// version line, which stands at the image's start.
inline std::vector<uint8_t> BoardImage(uint32_t size, uint8_t type, uint8_t subType, uint16_t hardVersion,
                                       const std::string& version = "Fw 2.00\n") {
    std::vector<uint8_t> image(size);
    for (uint32_t i = 0; i < size; ++i) {
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    std::copy(version.begin(), version.end(), image.begin());
    uint8_t* trailer = image.data() + size - 8;
    trailer[0] = 0;
    trailer[1] = 0;
    trailer[2] = type;
    trailer[3] = subType;
    trailer[4] = static_cast<uint8_t>(hardVersion);
    trailer[5] = static_cast<uint8_t>(hardVersion >> 8);
    return image;
}

// Bytes of any content.
inline std::vector<uint8_t> Bytes(uint32_t size) {
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 13 + i / 251);
    }
    return bytes;
}

// The image sent as numbered parts of up to 1000 bytes between "PRGST" and "PRGFN", as a PC does.
inline void Upload(CPanel& panel, const std::vector<uint8_t>& image, uint16_t source = 1) {
    constexpr uint32_t kPart = 1000;
    panel.RunCommand(TYPE_NULL, 0, 759, 0, source);
    uint16_t number = 0;
    for (uint32_t at = 0; at < image.size(); at += kPart, ++number) {
        const uint32_t n = std::min<uint32_t>(kPart, static_cast<uint32_t>(image.size()) - at);
        std::vector<uint8_t> value{static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)};
        value.insert(value.end(), image.begin() + at, image.begin() + at + n);
        panel.Transfer().ReceiveFile(value.data(), static_cast<uint32_t>(value.size()));
    }
    panel.RunCommand(TYPE_NULL, 0, 760, 0, source);
}

inline void WriteFile(const platform::FileSystem& files, const std::string& unitPath, const std::vector<uint8_t>& bytes) {
    const std::string dir = unitPath.substr(0, unitPath.rfind('/'));
    files.MakeDirectories(dir);
    std::ofstream out(*files.Resolve(unitPath), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A panel wired for board firmware: the simulated bus under its mutex, mainMutex, the data directory and a
// stepped clock; boards go onto the bus at kAddress with their objects in the device list.
class BoardFirmwareRig : public panel_rig::PanelRig {
protected:
    static constexpr uint32_t kUnique = 0x1234;
    static constexpr uint8_t kAddress = 5;
    static constexpr uint16_t kHardVersion = 0x100 + kUnique % 256;  // what bustest::AddBoard gives

    void SetUp() override {
        PanelRig::SetUp();
        panel.Wiring().bus = &simBus;
        panel.Wiring().busMutex = &busMutex;
        panel.Wiring().mainMutex = &mainMutex;
        panel.Wiring().fileSystem = files.get();
        panel.Wiring().platformClock = &stepping;
        chrom.SetBusEnabled(1);
    }

    platform::sim::ScriptedBoard& Board(uint8_t kind, uint8_t subType, uint32_t equal = 0) {
        return BoardAt(kind, subType, kUnique, kAddress, equal);
    }
    // A board with a unique number and an address of its own, beside the one at kAddress.
    platform::sim::ScriptedBoard& BoardAt(uint8_t kind, uint8_t subType, uint32_t unique, uint8_t address,
                                          uint32_t equal = 0) {
        platform::sim::ScriptedBoard& sim = bustest::AddBoard(simBus, unique, address, kind, subType);
        CDevice& device = panel_rig::AddBoard(boards, kind, unique, equal);
        device.SetSubType(subType);
        device.SetAddress(address);
        device.SetHardVersion(sim.Record().hardVersion);
        return sim;
    }
    // A flame detector whose amplifier has `boardUnique`; its element's unique number, the one the PCs address.
    uint32_t AddFlameDetector(uint32_t boardUnique) {
        CDetector* detector = CreateDetector(DET_FID).release();
        detector->SetUniqueNumber(boardUnique);
        chrom.AddDetector(detector);
        return static_cast<CElement*>(detector)->GetUniqueNumber();
    }

    platform::sim::SteppingClock stepping;
    platform::sim::SimBus simBus{stepping};
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
};

inline std::vector<uint8_t> ReadFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace firmware_rig
