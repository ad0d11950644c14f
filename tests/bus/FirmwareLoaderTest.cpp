/*
 * Checks three parts of the firmware loader. The first is the table that gives a board's root
 * firmware file from its type and subtype. The second is the trailer check that decides whether an
 * image belongs to a board. The third is the simulated loader's key check on the bus.
 */
#include "bus/FirmwareLoader.h"

#include <gtest/gtest.h>

#include <vector>

#include "bus/BusTestSupport.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimBus.h"

namespace {

TEST(FirmwareLoaderTest, RootFileByTypeAndSubtype) {
    struct Case {
        uint16_t type;
        uint16_t subType;
        const char* file;
    };
    // Pairs without an entry, type 1 subtype 9 and type 8, give an empty name.
    const Case cases[] = {
        {1, 6, "AMP_ADC.prg"}, {1, 4, "AMP_ADC.prg"}, {1, 9, ""},          {2, 7, "PWRBRD.prg"},
        {3, 0, "GASBRD.prg"},  {4, 1, "FR_DET.prg"},  {5, 2, "TCD_20.prg"}, {8, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RootFirmwareFileName(c.type, c.subType), c.file) << c.type << ":" << c.subType;
    }
}

TEST(FirmwareLoaderTest, TrailerMustNameTheBoard) {
    platform::sim::CaptureConsole console;
    CDevice board;
    board.SetType(1);
    board.SetSubType(6);
    board.SetHardVersion(0x0203);
    // Trailer: version-text position, type, subtype, hardware version, two bytes not read.
    std::vector<uint8_t> image{0xAA, 0xBB, 0x00, 0x00, 1, 6, 0x03, 0x02, 0, 0};
    // The version 0x0203 sits low byte first, 0x03 then 0x02, and type and subtype match, so the
    // image fits.
    EXPECT_TRUE(IsImageForDevice(board, image.data(), static_cast<uint32_t>(image.size())));
    image[5] = 4;  // another subtype
    EXPECT_FALSE(IsImageForDevice(board, image.data(), static_cast<uint32_t>(image.size())));
    // On a mismatch the image's type, subtype and hardware version are printed; 515 is 0x0203 in
    // decimal.
    EXPECT_TRUE(console.Contains("hardVersion = 1 4 515\n"));
    // Six bytes cannot hold the whole trailer, and a null image is refused.
    EXPECT_FALSE(IsImageForDevice(board, image.data(), 6));
    EXPECT_FALSE(IsImageForDevice(board, nullptr, 10));
}

// The simulated loader answers only the key of its own board: a wrong key leaves the next poll unanswered.
TEST(FirmwareLoaderTest, SimulatedLoaderTakesOnlyItsOwnKey) {
    bustest::SteppingClock clock;
    platform::sim::SimBus bus(clock);
    platform::sim::ScriptedBoard& board = bustest::AddBoard(bus, 0x01020304, 63, 1, 0);
    // The request carries the four bytes of the unique number, low first, each XORed with the
    // loader key mask; success is judged by the status poll that follows.
    const auto request = [&](uint32_t unique) {
        platform::BusFrame frame;
        frame.bytes[0] = kBusCommandWrite | 63;
        frame.bytes[1] = 5;
        frame.bytes[2] = platform::kBusLoaderRequest;
        for (int i = 0; i < 4; ++i) {
            frame.bytes[3 + i] = static_cast<uint8_t>((unique >> (8 * i)) ^ platform::kBusLoaderKeyMask);
        }
        bus.Write(frame);
        platform::BusFrame poll;
        poll.bytes[0] = kBusStatusPoll | 63;
        return bus.Read(poll);
    };
    EXPECT_NE(request(0x01020305), 0);
    EXPECT_FALSE(board.InLoader());
    EXPECT_EQ(request(0x01020304), 0);
    EXPECT_TRUE(board.InLoader());
}

}  // namespace
