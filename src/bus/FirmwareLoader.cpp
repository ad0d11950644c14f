#include "bus/FirmwareLoader.h"

#include "platform/Console.h"

namespace {

struct RootFirmwareRow {
    uint16_t type;
    int subType;  // -1: any subtype
    const char* file;
};

const RootFirmwareRow kRootFirmware[] = {
    {1, 0, "AMP_PID.prg"},
    {1, 1, "AMP_PFD.prg"},
    {1, 2, "AMP_EZD.prg"},
    {1, 3, "AMP_TCD.prg"},
    {1, 4, "AMP_ADC.prg"},
    {1, 5, "AMP_HID.prg"},
    {1, 6, "AMP_ADC.prg"},
    {1, 7, "AMP_PDD.prg"},
    {1, 8, "AMP_AAD.prg"},
    {2, -1, "PWRBRD.prg"},
    {3, -1, "GASBRD.prg"},
    {4, 0, "FR_INLET.prg"},
    {4, 1, "FR_DET.prg"},
    {5, 0, "TCD_60.prg"},
    {5, 1, "TCD_100.prg"},
    {5, 2, "TCD_20.prg"},
};

}  // namespace

std::string RootFirmwareFileName(uint16_t type, uint16_t subType) {
    for (const RootFirmwareRow& row : kRootFirmware) {
        if (row.type == type && (row.subType < 0 || row.subType == subType)) {
            return row.file;
        }
    }
    return {};
}

bool IsImageForDevice(const CDevice& board, const uint8_t* image, uint32_t length) {
    if (image == nullptr || length <= 6) {
        return false;
    }
    const uint8_t type = image[length - 6];
    const uint8_t subType = image[length - 5];
    const uint16_t hardVersion = static_cast<uint16_t>(image[length - 4] | image[length - 3] << 8);
    platform::Con().Printf("hardVersion = %d %d %d\n", type, subType, hardVersion);
    platform::Con().Printf("t_Device->GetHardVersion() = %d %d %d\n", board.GetType(), board.GetSubType(),
                           board.GetHardVersion());
    return type == board.GetType() && subType == board.GetSubType() && hardVersion == board.GetHardVersion();
}
