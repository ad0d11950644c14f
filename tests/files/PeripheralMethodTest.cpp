// Loading the accessory part of a method file: only the device on the port asked for starts afresh and takes
// its section; the others keep their working methods, which the file need not name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "accessories/ExtDev.h"
#include "files/MethodFiles.h"
#include "files/MethodFormat.h"
#include "files/MethodParams.h"
#include "model/Chromatograph.h"
#include "platform/FileSystem.h"
#include "platform/sim/CaptureConsole.h"

namespace {

// An accessory with one value per method slot: a reset clears it, a copy copies it.
class SlotValueExtDev : public CExtDev {
public:
    SlotValueExtDev(uint16_t kind, uint8_t port) {
        SetType(TYPE_ED);
        SetSubType(kind);
        SetPortNumber(port);
    }
    void ResetMethod(uint8_t slot) override { values.at(slot) = 0; }
    void CopyMethod(uint8_t destination, uint8_t source) override { values.at(destination) = values.at(source); }
    std::array<int, kMethodSlotCount> values{};
};

// Hands every value the reader applies to the slot of the accessory it names.
class SlotValueParams : public MethodParams {
public:
    explicit SlotValueParams(CChromatograph& chrom) : chrom_(chrom) {}
    std::string Get(const ParamAddress&) override { return "0"; }
    void Set(const ParamAddress& a, const std::string& text, uint16_t) override { Store(a, std::stoi(text)); }
    void SetByte(const ParamAddress& a, uint8_t value, uint16_t) override { Store(a, value); }

private:
    void Store(const ParamAddress& a, int value) {
        for (uint16_t i = 0; i < chrom_.GetExtDevsCount(); ++i) {
            if (chrom_.GetExtDev(i)->GetUniqueNumber() == a.Number) {
                static_cast<SlotValueExtDev*>(chrom_.GetExtDev(i))->values.at(a.Class) = value;
            }
        }
    }
    CChromatograph& chrom_;
};

class PeripheralMethodTest : public ::testing::Test {
protected:
    PeripheralMethodTest() {
        char tmpl[] = "/tmp/periferymethod-XXXXXX";
        root = ::mkdtemp(tmpl);
        std::filesystem::create_directories(root + kMethodsDir);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        chrom.AddExtDev(sampler);
        chrom.AddExtDev(desorber);
        sampler->values = {11, 12, 13, 14, 15, 16};
        desorber->values = {22, 1, 2, 3, 4, 5};
    }
    ~PeripheralMethodTest() override { std::filesystem::remove_all(root); }

    void Write(const std::string& file, const std::string& text) const {
        std::ofstream(root + kMethodsDir + file) << text;
    }

    platform::sim::CaptureConsole console;
    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
    CChromatograph chrom;
    SlotValueExtDev* sampler = new SlotValueExtDev(EXT_DEV_AS, 2);  // owned by chrom
    SlotValueExtDev* desorber = new SlotValueExtDev(EXT_DEV_TDS, 3);
    SlotValueParams params{chrom};
};

constexpr const char* kBothSections =
    "[METHOD]\nName=P\n\n[ALS]\nPortNumber=2\nLastVial=5\n\n[TDS]\nPortNumber=3\nMethodNumber=7\n\n";

}  // namespace

TEST_F(PeripheralMethodTest, DetectedDesorberAloneTakesItsSectionAndCopiesIt) {
    Write("1", kBothSections);
    ReadPeriferyMethod(*files, "1", chrom, params, 3);
    EXPECT_EQ(desorber->values, (std::array<int, kMethodSlotCount>{7, 7, 7, 7, 4, 5}));
    EXPECT_EQ(sampler->values, (std::array<int, kMethodSlotCount>{11, 12, 13, 14, 15, 16}));
}

// A desorber whose section the file lacks starts from its reset method; the sampler is untouched.
TEST_F(PeripheralMethodTest, DeviceWithoutASectionStartsFromItsResetMethod) {
    Write("1", "[METHOD]\nName=P\n\n[ALS]\nPortNumber=2\nLastVial=5\n\n");
    ReadPeriferyMethod(*files, "1", chrom, params, 3);
    EXPECT_EQ(desorber->values, (std::array<int, kMethodSlotCount>{0, 0, 0, 0, 4, 5}));
    EXPECT_EQ(sampler->values[0], 11);
}

// A manual device being added loads for every port: each section reaches its device, no accessory is reset,
// and the values a file does not name stay.
TEST_F(PeripheralMethodTest, LoadForEveryPortResetsNoAccessory) {
    Write("1", "[METHOD]\nName=P\n\n[ALS]\nPortNumber=2\nLastVial=5\n\n");
    ReadPeriferyMethod(*files, "1", chrom, params, kAllPorts);
    EXPECT_EQ(sampler->values, (std::array<int, kMethodSlotCount>{5, 12, 13, 14, 15, 16}));
    EXPECT_EQ(desorber->values, (std::array<int, kMethodSlotCount>{22, 1, 2, 3, 4, 5}));
}

// A port without a device, or one beyond a byte (which must not wrap onto port 3), loads nothing and resets
// nothing; neither does a file that is not there, beyond the device asked for.
TEST_F(PeripheralMethodTest, PortWithoutADeviceChangesNothing) {
    Write("1", kBothSections);
    for (const uint16_t port : {uint16_t{5}, uint16_t{0x103}}) {
        SCOPED_TRACE(port);
        ReadPeriferyMethod(*files, "1", chrom, params, port);
        EXPECT_EQ(sampler->values, (std::array<int, kMethodSlotCount>{11, 12, 13, 14, 15, 16}));
        EXPECT_EQ(desorber->values, (std::array<int, kMethodSlotCount>{22, 1, 2, 3, 4, 5}));
    }
    ReadPeriferyMethod(*files, "9", chrom, params, 3);
    EXPECT_TRUE(console.Contains("ReadPeriferyMethod: Finished false\n"));
    EXPECT_EQ(desorber->values[0], 0);
    EXPECT_EQ(sampler->values[0], 11);
}
