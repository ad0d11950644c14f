// Accessory firmware packages and ident texts against whatever a PC or an accessory sends: random packages to
// the package check (half of them with their length field and CRC made to fit, so the record walk is reached)
// and random reads to the ident collector. A valid package's image is whole blocks, an even number of them,
// within the image area; the collected ident text always ends inside its field.
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "link/AccessoryLoader.h"
#include "link/ExtPanel.h"
#include "link/FirmwareCrc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    if (size < 1) {
        return 0;
    }
    static CExtPanel* link = new CExtPanel();
    AccessoryFirmware& firmware = link->GetFirmware();
    const uint8_t mode = data[0];
    ++data;
    --size;
    if ((mode & 1) != 0) {
        std::vector<uint8_t> package(data, data + size);
        if ((mode & 2) != 0 && package.size() >= AccessoryFirmware::kPackageFrame) {
            const uint32_t n = static_cast<uint32_t>(package.size() - AccessoryFirmware::kPackageFrame);
            for (int i = 0; i < 4; ++i) {
                package[AccessoryFirmware::kLengthOffset + i] = static_cast<uint8_t>(n >> (8 * i));
            }
            const uint32_t crc = Crc32(package.data(), AccessoryFirmware::kRecordsOffset + n);
            for (int i = 0; i < 4; ++i) {
                package[AccessoryFirmware::kRecordsOffset + n + i] = static_cast<uint8_t>(crc >> (8 * i));
            }
        }
        if (AnalyseBuffer(firmware, package.data(), static_cast<uint32_t>(package.size())) == 1) {
            FUZZ_CHECK(firmware.fwImageLength > 0);
            FUZZ_CHECK(firmware.fwImageLength <= AccessoryFirmware::kImageCapacity);
            FUZZ_CHECK(firmware.fwImageLength % (2 * AccessoryFirmware::kBlockSize) == 0);
            // The ident field may fill all its bytes; the text keeps its terminator after them.
            FUZZ_CHECK(std::strlen(firmware.fwIdentText.data()) <= AccessoryFirmware::kIdentSize);
            PeripheralCadr cadr{};
            link->CollectIdentHexCadr(cadr);
            CollectXmodemBlock(firmware, cadr, firmware.fwImageLength - AccessoryFirmware::kBlockSize, 1);
            FUZZ_CHECK(cadr.Length == AccessoryFirmware::kBlockBytes);
        }
        return 0;
    }
    for (size_t read : fuzzsupport::ReadSizes(data, size, 64)) {
        if (link->ParseIdentString(data, read) == 1) {
            FUZZ_CHECK(std::strlen(firmware.devIdentText.data()) < AccessoryFirmware::kIdentCapacity);
            link->CompareIdentStrings();
        }
        FUZZ_CHECK(firmware.identIndex < AccessoryFirmware::kIdentCapacity);
        data += read;
    }
    return 0;
}
