// The settings frame a PC reads once after it connects, as a table of rows.
#include <array>
#include <string>

#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Door.h"
#include "protocol/CadrCollect.h"
#include "protocol/InstrumentCadrs.h"
#include "protocol/KeyStrings.h"
#include "protocol/TextCadr.h"
#include "services/NameDictionary.h"

namespace {

// Whose name, number and address an entry of the settings frame carries.
enum class SettingsBlock : uint8_t {
    Instrument,  // "C": working values of the chromatograph
    Door,        // "D": the first door only
    Whole,       // "N": the instrument as a whole (class 10)
};

// When an entry goes in.
enum class SettingsWhen : uint8_t {
    Always,
    NewConfig,    // the boards found differ from the listed ones
    HasDoor,
    SDCardError,
};

// Value count 0 stands for the method-name lists: "none" and then every method file.
constexpr uint8_t kMethodListCount = 0;
// The board-change notice is no registered parameter.
constexpr uint16_t kNewConfigRow = 0;

struct SettingsRow {
    SettingsBlock block;
    uint16_t paramId;
    uint8_t count;
    SettingsWhen when;
};

using B = SettingsBlock;
using W = SettingsWhen;
constexpr std::array<SettingsRow, 44> kSettingsRows = {{
    {B::Instrument, 72, 1, W::Always},                // "SerialNumber="
    {B::Instrument, 54, 1, W::Always},                // "WorkMode="
    {B::Instrument, 55, 1, W::Always},                // "TimeFailWait="
    {B::Instrument, 65, 1, W::Always},                // "VerifyAccess="
    {B::Instrument, 66, 1, W::Always},                // "Password=" (reads back masked)
    {B::Instrument, 62, 1, W::Always},                // "AutoLoadMethodName="
    {B::Instrument, 99, 1, W::Always},                // "BlowingMethodNumber="
    {B::Instrument, 90, kMethodListCount, W::Always}, // "AutoLoadMethodName#"
    {B::Instrument, 100, kMethodListCount, W::Always},// "BlowingMethodNumber#"
    {B::Instrument, 63, 1, W::Always},                // "SoundKeyboard="
    {B::Instrument, 64, 1, W::Always},                // "SoundStageReady="
    {B::Instrument, 77, 1, W::Always},                // "SoundAtPowerOn="
    {B::Instrument, 114, 1, W::Always},               // "SoundStopAnalysis="
    {B::Instrument, 115, 1, W::Always},               // "MethodLoadMode="
    {B::Instrument, 71, 1, W::Always},                // "ChanCount="
    {B::Instrument, 75, 4, W::Always},                // "IPAddr=": eth0 and usb0, address and mask
    {B::Instrument, 94, 1, W::Always},                // "Gateway="
    {B::Instrument, 76, 1, W::Always},                // "MACAddr"
    {B::Instrument, 78, 1, W::Always},                // "UsbMACAddr"
    {B::Instrument, 79, 1, W::Always},                // "DataSaveEnable="
    {B::Instrument, 80, 1, W::Always},                // "TransPower="
    {B::Instrument, 83, 1, W::Always},                // "HP"
    {B::Instrument, 86, 1, W::Always},                // "Calibration="
    {B::Instrument, 112, 1, W::Always},               // "TempCalibration="
    {B::Instrument, 91, 1, W::Always},                // "PowerOnMode="
    {B::Instrument, 95, 3, W::Always},                // "AuxDev=": serial ports 0-2 (port 3 is not sent)
    {B::Instrument, 96, 1, W::Always},                // "DACChecking="
    {B::Instrument, 97, 1, W::Always},                // "DACValue="
    {B::Instrument, 104, 1, W::Always},               // "AdjustTime="
    {B::Instrument, 105, 1, W::Always},               // "ErrorTime="
    {B::Instrument, 107, 1, W::Always},               // "MaxCompConnections="
    {B::Instrument, 108, 1, W::Always},               // "PressUnits="
    {B::Instrument, 58, 1, W::Always},                // "SleepMode="
    {B::Instrument, 59, 1, W::Always},                // "WakeUpTime="
    {B::Instrument, 111, 1, W::Always},               // "ProgBR="
    {B::Instrument, 113, 1, W::Always},               // "Model="
    {B::Instrument, kNewConfigRow, 1, W::NewConfig},  // "NewConfig"
    {B::Instrument, 81, 1, W::Always},                // "MethodName~"
    {B::Door, 401, 1, W::HasDoor},                    // "MaxSteps="
    {B::Door, 402, 1, W::HasDoor},                    // "CountStepsOn="
    {B::Door, 403, 1, W::HasDoor},                    // "AddSteps="
    {B::Door, 404, 1, W::HasDoor},                    // "Reverse="
    {B::Instrument, 1490, 1, W::SDCardError},         // "ErrorSDCard"
    {B::Whole, 49, 1, W::Always},                     // "MH~": the configuration signature
}};

struct BlockAddress {
    std::string devName;
    int32_t devNumber = 0;
    uint32_t addrClass = 0;
    uint32_t addrNumber = 0;
};

}  // namespace

void CollectSettingsCadr(CPanel& panel, TextCadrTable& table, CChromatograph& chromatograph, uint16_t connection) {
    const NameDictionary& names = table.DevNames();
    const uint32_t methods = MethodFilesCount(panel);
    const bool hasDoor = chromatograph.GetDoorsCount() != 0;

    std::array<BlockAddress, 3> blocks;
    blocks[static_cast<size_t>(B::Instrument)] = {GetDevTextName(names, chromatograph.GetType(), 0),
                                                  chromatograph.GetCompNumber(), METHOD_SLOT_WORK,
                                                  chromatograph.GetUniqueNumber()};
    if (hasDoor) {
        // Only the first door is reported; a PC knows no second one.
        CDoor& door = *chromatograph.GetDoor(0);
        blocks[static_cast<size_t>(B::Door)] = {GetDevTextName(names, door.GetType(), 0), door.GetCompNumber(),
                                                METHOD_SLOT_WORK, door.GetUniqueNumber()};
    }
    blocks[static_cast<size_t>(B::Whole)] = {GetDevTextName(names, TYPE_NULL, 0), 1, TYPE_NULL, 0};

    for (const SettingsRow& row : kSettingsRows) {
        switch (row.when) {
            case W::Always:
                break;
            case W::NewConfig:
                if (panel.Status().IsDeviceListChanged() == 0) {
                    continue;
                }
                break;
            case W::HasDoor:
                if (!hasDoor) {
                    continue;
                }
                break;
            case W::SDCardError:
                if (panel.Status().IsSDCardError() == 0) {
                    continue;
                }
                break;
        }
        const BlockAddress& block = blocks[static_cast<size_t>(row.block)];
        if (row.paramId == kNewConfigRow) {
            AddIntEntry(table, block.devName, KeyStrings::kNewConfig, block.devNumber, "1");
            continue;
        }
        const uint32_t count = row.count == kMethodListCount ? methods + 1u : row.count;
        AddElementParam(panel, table, block.devName, block.devNumber, block.addrClass, block.addrNumber, row.paramId,
                        connection, count);
    }
}
