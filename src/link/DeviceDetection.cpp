// Which accessory a type code announced on a serial port makes, and how a port's accessory leaves.
#include <cstdio>

#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/BON.h"
#include "accessories/Conditioner.h"
#include "accessories/CryoHub.h"
#include "accessories/DesorberPB.h"
#include "accessories/HydroSensor.h"
#include "accessories/Pyrolysis.h"
#include "accessories/PyrolysisPB.h"
#include "accessories/TDesorber.h"
#include "files/ConfigFile.h"
#include "model/LangStrings.h"
#include "files/MethodFiles.h"
#include "files/MethodParams.h"
#include "instrument/Panel.h"
#include "link/AccessoryHandlers.h"
#include "link/ExtPanel.h"
#include "model/Chromatograph.h"
#include "platform/Console.h"
#include "services/FileWriter.h"

namespace {

constexpr uint32_t kDetectParamDevices = 163;
constexpr uint32_t kDetectGlobalClass = 10;
constexpr uint32_t kDetectParamSamplerList = 45;
constexpr uint32_t kDetectMsgDetect = 1400;
constexpr uint32_t kDetectMsgLost = 1401;
constexpr uint32_t kDetectLostSource = 16;
// These codes select rows that need extra steps. Code 0 makes a method-controlled ALS, code 21 an
// automatic thermodesorber, and codes 0, 10, 2 and 23 also change the sampler list.
constexpr uint8_t kDetectCodeAlsControlled = 0;
constexpr uint8_t kDetectCodeAls = 10;
constexpr uint8_t kDetectCodeAvs = 2;
constexpr uint8_t kDetectCodeTdsAuto = 21;
constexpr uint8_t kDetectCodeCryoHub = 23;

// Each instantiation gives a table row a plain function pointer that builds one accessory class.
// The caller owns the result.
template <class T>
std::unique_ptr<CExtDev> MakeDetected() {
    return std::make_unique<T>();
}

// Type code, class, console text, kind, name text, connected; then what follows the connection: the
// configuration file's accessory settings, the current method's accessory sections, the method frame and the
// configuration frame.
constexpr DetectRow kDetectRows[] = {
    {0, MakeDetected<CALS>, "DETECT ALS ttyNum = ", DetectTail::PortAndCode, EXT_DEV_AS, 219, 1, true, true, true, false},
    {10, MakeDetected<CALS>, "DETECT ALS ttyNum = ", DetectTail::PortAndCode, EXT_DEV_AS, 219, 1, true, true, true, false},
    {1, MakeDetected<CAGS>, "DETECT AGS ttyNum = ", DetectTail::Port, EXT_DEV_GAS, 221, 1, true, true, true, false},
    {2, MakeDetected<CAVS>, "DETECT AVS ttyNum = ", DetectTail::Port, EXT_DEV_HSS, 220, 1, true, true, true, false},
    {4, MakeDetected<CPyrolysis>, "DETECT PYROLYSIS ", DetectTail::Port, EXT_DEV_PYR, 456, 0, true, true, true, false},
    {7, MakeDetected<CConditioner>, "DETECT CONDITIONER", DetectTail::None, EXT_DEV_CND, 222, 0, true, true, false, false},
    {14, MakeDetected<CTDesorber>, "DETECT THERMODESORBER TDS2 ", DetectTail::Port, EXT_DEV_TDS, 223, 1, false, false, false,
     false},
    {16, MakeDetected<CALS3D>, "DETECT ALS 3D ttyNum = ", DetectTail::Port, EXT_DEV_ASD, 469, 1, true, true, true, false},
    {17, MakeDetected<CBON>, "DETECT BON ttyNum = ", DetectTail::Port, EXT_DEV_BON, 546, 1, true, true, true, true},
    {18, MakeDetected<CPyrolysisPB>, "DETECT PYROLYSIS PB ", DetectTail::Port, EXT_DEV_PRL, 456, 0, false, false, false, false},
    {19, MakeDetected<CDesorberPB>, "DETECT DESORBER PB ", DetectTail::Port, EXT_DEV_DES, 223, 0, true, true, true, false},
    {20, MakeDetected<CHydroSensor>, "DETECT EXT_DEV_CODE_HYDRO_SENSOR ", DetectTail::Port, EXT_DEV_HS, 567, 0, false, false,
     false, false},
    {21, MakeDetected<CTDesorber>, "DETECT THERMODESORBER AUTO ", DetectTail::Port, EXT_DEV_TDS, 223, 1, true, true, true,
     false},
    {23, MakeDetected<CCryoHub>, "DETECT EXT_DEV_CODE_CRYO_HUB ttyNum = ", DetectTail::Port, EXT_DEV_CHB, 571, 1, true, true,
     true, false},
};

// Codes whose detection also tells the PCs that the list of samplers changed.
bool ChangesSamplerList(uint8_t code) {
    // Only the ALS codes (0 and 10), the AVS and the cryo hub notify the PCs that the sampler list
    // changed.
    return code == kDetectCodeAlsControlled || code == kDetectCodeAls || code == kDetectCodeAvs ||
           code == kDetectCodeCryoHub;
}

}  // namespace

std::span<const DetectRow> DetectTable() { return kDetectRows; }

// This is a linear search that returns the first row with the code, or null for an unknown code.
// Codes 0 and 10 both make a CALS, and codes 14 and 21 both make a CTDesorber, with different
// flags.
const DetectRow* FindDetectRow(uint8_t code) {
    for (const DetectRow& row : kDetectRows) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

// The answer is -1 for a code with no row, which RemoveAccessoryOfPort turns into a lost value of
// 0.
int RemovedKindOfCode(uint8_t code) {
    const DetectRow* row = FindDetectRow(code);
    return row != nullptr ? row->kind : -1;
}

// Nothing happens without a chromatograph or for a code with no row. The port keeps the type code
// its caller stored, but no device is made for it.
void DetectDevice(CExtPanel& link, uint8_t port) {
    CPanel* panel = link.GetPanel();
    CChromatograph* chrom = panel != nullptr ? panel->GetChrom() : nullptr;
    const uint8_t code = link.GetPortDevType(port);
    const DetectRow* row = FindDetectRow(code);
    if (chrom == nullptr || row == nullptr) {
        return;
    }
    // The console line ends as the row chooses. For example, code 10 on port 2 prints the ALS text
    // followed by "2 type 10".
    switch (row->tail) {
        case DetectTail::PortAndCode:
            platform::Con().Printf("%s%d type %d\n", row->console, port, code);
            break;
        case DetectTail::Port:
            platform::Con().Printf("%s%d\n", row->console, port);
            break;
        case DetectTail::None:
            platform::Con().Printf("%s\n", row->console);
            break;
    }

    // made owns the new device until release() hands ownership to AddExtDev. device stays a plain
    // pointer, used afterwards for the port number.
    std::unique_ptr<CExtDev> made = row->make();
    CExtDev* device = made.get();
    char name[128];
    // The number shown is port + 1. For example, port 0 gives the name text followed by " 1".
    // snprintf cuts the name at 127 characters.
    std::snprintf(name, sizeof name, "%s %d", GetLangString(row->nameText, 0).c_str(), port + 1);
    device->SetName(name);
    device->SetPanelName(name);
    device->SetType(TYPE_ED);
    device->SetSubType(row->kind);
    device->SetPortNumber(port);
    device->SetConnected(row->connected);
    // These casts rely on the rows: code 0's row makes a CALS and code 21's row makes a
    // CTDesorber.
    if (code == kDetectCodeAlsControlled) {
        static_cast<CALS*>(device)->SetMethodControlled();
    }
    if (code == kDetectCodeTdsAuto) {
        static_cast<CTDesorber*>(device)->SetAuto();
    }

    const uint16_t position = chrom->AddExtDev(made.release());
    CExtDev* added = chrom->GetExtDev(position);
    // The devices change is announced only when the model gives back a device at the returned
    // position.
    if (added != nullptr) {
        panel->NotifyChanged(0, added->GetUniqueNumber(), kDetectParamDevices, 0, 0, 0);
    }
    if (ChangesSamplerList(code)) {
        panel->NotifyChanged(kDetectGlobalClass, 0, kDetectParamSamplerList, 0, 0, 0);
    }
    CExtDev* last = chrom->GetLastExtDev();
    // The detection message carries the unique number of GetLastExtDev, or 0 when the model has
    // none.
    panel->PostPanelMessage(0, last != nullptr ? last->GetUniqueNumber() : 0, kDetectMsgDetect);

    // The connection is prepared before the configuration and method reads are queued and before
    // any send.
    link.PrepareConnection(port);
    // The device's saved configuration and method are read on the card's worker and applied under the lock
    // in the order asked; it is sent what it needs once they are in (the sends find no device if it has left
    // in the meantime).
    const uint16_t devicePort = device->GetPortNumber();
    // The four flags come from the row. The conditioner (code 7) reads both files but sends
    // nothing. The BON sends both frames. Most rows read both files and send only the method.
    // TDS2, pyrolysis PB and the hydro sensor do none of these.
    if (row->readsConfig) {
        ReadPeriferyConfigOffLock(*panel, 0, devicePort);
    }
    // The method read needs a file system, and it is done for the method currently selected.
    if (row->readsMethod && panel->GetFileSystem() != nullptr) {
        ReadPeriferyMethodOffLock(*panel, panel->Methods().GetCurrMethodName(), devicePort);
    }
    if (row->sendsMethod || row->sendsConfig) {
        // The flags are copied into the lambda, so it keeps no pointer into the row. link is
        // captured by reference and must outlive the queued job.
        panel->GetFileWriter().Run({}, [&link, port, sendsMethod = row->sendsMethod, sendsConfig = row->sendsConfig] {
            if (sendsMethod) {
                link.SendMetodica(port);
            }
            if (sendsConfig) {
                link.SendConfig(port);
            }
        });
    }
}

void RemoveAccessoryOfPort(CExtPanel& link, uint8_t port) {
    platform::Con().Print("REMOVE DEVICE\n");
    const int kind = RemovedKindOfCode(link.GetPortDevType(port));
    // The port goes in the high 16 bits and the kind in the low 16 bits. For example, port 2 with
    // kind 5 gives 131077.
    const uint32_t lost = kind >= 0 ? static_cast<uint32_t>(port) * 65536u + static_cast<uint32_t>(kind) : 0;
    CPanel* panel = link.GetPanel();
    CChromatograph* chrom = panel != nullptr ? panel->GetChrom() : nullptr;
    CExtDev* device = chrom != nullptr ? chrom->GetExtDevByPortNumber(port) : nullptr;
    if (device != nullptr) {
        // The log line and the lost message are produced only when the port really had a device in
        // the model.
        panel->LogEvent("Device finded");
        panel->PostPanelMessage(kDetectLostSource, lost, kDetectMsgLost);
        // Taken out of the channels and the model now; deleted by the main loop once nothing can hold it.
        std::unique_ptr<CExtDev> removed = chrom->RemoveExtDev(device);
        if (removed) {
            panel->AddToRemoveList(std::move(removed));
        }
    }
    // The port's type is reset even when no device was found, so the next ident frame on this port
    // detects afresh.
    link.SetPortDevType(port, CExtPanel::kNoDevice);
    platform::Con().Print("REMOVE DEVICE Completed\n");
}
