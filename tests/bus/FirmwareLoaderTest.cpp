#include "bus/FirmwareLoader.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/CaptureConsole.h"

namespace {

TEST(FirmwareLoaderTest, RootFileByTypeAndSubtype) {
    struct Case {
        uint16_t type;
        uint16_t subType;
        const char* file;
    };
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
    EXPECT_TRUE(IsImageForDevice(board, image.data(), static_cast<uint32_t>(image.size())));
    image[5] = 4;  // another subtype
    EXPECT_FALSE(IsImageForDevice(board, image.data(), static_cast<uint32_t>(image.size())));
    EXPECT_TRUE(console.Contains("hardVersion = 1 4 515\n"));
    EXPECT_FALSE(IsImageForDevice(board, image.data(), 6));
    EXPECT_FALSE(IsImageForDevice(board, nullptr, 10));
}

}  // namespace
