// The chromatograph's rows that live around the model: the clock chip's date, time, alarm and wake-up
// settings, the network interfaces' addresses and the gateway, the PCs' client addresses, and the serial
// number and user password kept in the signals board's EEPROM.
#include <algorithm>

#include "base/TextUtils.h"
#include "bus/ExtSignals.h"
#include "services/NetworkSetup.h"
#include "instrument/Panel.h"
#include "params/ChromatographRows.h"
#include "params/InterfaceTexts.h"

namespace {

using Request = ElementParamRequest;

// Sub-index of "IPAddr=": each interface's address and mask; any larger one reads the gateway.
enum InterfaceText : uint32_t { ETH0_ADDRESS, ETH0_NETMASK, USB0_ADDRESS, USB0_NETMASK };

constexpr uint32_t kNoticeSettingsFileSaved = 1420;  // "SSC"
constexpr uint8_t kWakeUpModeCount = 3;

CExtSignals* Signals(const Request& r) { return r.panel.GetExtSignals(); }

// ---- clock chip ----

void SetCurrentDate(CChromatograph&, const Request& r, const ParamValue& v) {
    if (CExtSignals* s = Signals(r)) {
        s->SetDate(v.GetText());
    }
}
void GetCurrentDate(CChromatograph&, const Request& r, std::string& out) {
    if (CExtSignals* s = Signals(r)) {
        const int day = s->GetRtcDay();
        const int month = s->GetRtcMonth();
        FormatParam(out, "%2.2d/%2.2d/%2.2d", day, month, static_cast<int>(s->GetRtcYear()));
    }
}

void SetCurrentTime(CChromatograph&, const Request& r, const ParamValue& v) {
    if (CExtSignals* s = Signals(r)) {
        s->SetTime(v.GetText());
    }
}
void GetCurrentTime(CChromatograph&, const Request& r, std::string& out) {
    if (CExtSignals* s = Signals(r)) {
        const int hours = s->GetRtcHours();
        FormatParam(out, "%2.2d:%2.2d", hours, static_cast<int>(s->GetRtcMinutes()));
    }
}

// The front panel gives the byte, a PC the decimal text: a PC's "0" must switch the alarm off, not on.
void SetSleepMode(CChromatograph&, const Request& r, const ParamValue& v) {
    CExtSignals* s = Signals(r);
    if (s == nullptr) {
        return;
    }
    const uint8_t control = s->GetContolReg();
    s->SetContolReg(v.GetInt() == 0 ? static_cast<uint8_t>(control & ~CExtSignals::kControlAlarm1Interrupt)
                                    : static_cast<uint8_t>(control | CExtSignals::kControlAlarm1Interrupt | CExtSignals::kControlInterruptControl));
}
void GetSleepMode(CChromatograph&, const Request& r, std::string& out) {
    if (CExtSignals* s = Signals(r)) {
        FormatParam(out, "%d", (s->GetContolReg() & CExtSignals::kControlAlarm1Interrupt) != 0 ? 1 : 0);
    }
}

void SetWakeUpTime(CChromatograph&, const Request& r, const ParamValue& v) {
    if (CExtSignals* s = Signals(r)) {
        s->SetAlarmTime(v.GetText());
    }
}
void GetWakeUpTime(CChromatograph&, const Request& r, std::string& out) {
    if (CExtSignals* s = Signals(r)) {
        const int hours = s->GetAlarmHours();
        FormatParam(out, "%2.2d:%2.2d", hours, static_cast<int>(s->GetAlarmMinutes()));
    }
}

void SetPowerOnMode(CChromatograph&, const Request& r, const ParamValue& v) {
    CExtSignals* s = Signals(r);
    const uint8_t mode = v.GetByte();
    if (s == nullptr || mode >= kWakeUpModeCount) {
        return;
    }
    if (mode == 1 && s->GetWakeUpMode() != 1) {
        s->AlarmToWakeUp();
    }
    if (mode == 0 && s->GetWakeUpMode() != 0) {
        s->DisableAlarmInterrupt();
    }
    if (mode == 2 && s->GetWakeUpMode() != 2) {
        s->AlarmToWakeUp();
    }
    s->SetWakeUpMode(mode);
}
void GetPowerOnMode(CChromatograph&, const Request& r, std::string& out) {
    if (CExtSignals* s = Signals(r)) {
        FormatParam(out, "%d", std::min<int>(s->GetWakeUpMode(), kWakeUpModeCount - 1));
    }
}

// ---- network ----

void GetInterfaceText(CChromatograph&, const Request& r, std::string& out) {
    platform::NetworkSettings& network = r.panel.GetNetwork();
    switch (r.sub) {
        case ETH0_ADDRESS: out = GetInterfaceAddress(network, "eth0"); break;
        case ETH0_NETMASK: out = GetInterfaceNetmask(network, "eth0"); break;
        case USB0_ADDRESS: out = GetInterfaceAddress(network, "usb0"); break;
        case USB0_NETMASK: out = GetInterfaceNetmask(network, "usb0"); break;
        default: out = r.panel.Addresses().GetGateway(); break;
    }
}

// A text that is no address of its kind, or the one already set, changes nothing; a change is applied, the
// DHCP configuration and the settings are written, the PCs learn whether both were saved, and the
// default route is rebuilt on a new eth0 address.
void SetInterfaceText(CChromatograph&, const Request& r, const ParamValue& v) {
    if (r.sub >= kInterfaceTextCount) {
        return;
    }
    const auto index = static_cast<uint8_t>(r.sub);
    std::string canonical;
    if (!CanonicalInterfaceText(v.GetText(), index, canonical) ||
        canonical == r.panel.Addresses().GetInterfaceAddressText(index)) {
        return;
    }
    ApplyInterfaceText(r.panel, index, canonical);
    CPanel& panel = r.panel;
    panel.SaveSettingsAndDhcp([&panel](bool written) {
        const uint8_t saved = written ? 1 : 0;
        panel.Status().SetCommandResult(saved);
        panel.NotifyChanged(TYPE_NULL, 0, kNoticeSettingsFileSaved, saved, 0, 0);
    });
    if (index == ETH0_ADDRESS) {
        r.panel.SetDefaultGateway(r.panel.Addresses().GetGateway(), 1);
    }
}

void SetGateway(CChromatograph&, const Request& r, const ParamValue& v) {
    std::string canonical;
    if (CanonicalGatewayText(v.GetText(), canonical) && canonical != r.panel.Addresses().GetGateway()) {
        r.panel.SetDefaultGateway(canonical, 1);
    }
}
void GetGateway(CChromatograph&, const Request& r, std::string& out) { out = r.panel.Addresses().GetGateway(); }

void GetEth0Mac(CChromatograph&, const Request& r, std::string& out) { out = GetMacAddress(r.panel.GetNetwork(), "eth0"); }
void GetUsb0Mac(CChromatograph&, const Request& r, std::string& out) { out = GetMacAddress(r.panel.GetNetwork(), "usb0"); }

// A sub-index beyond a byte stays beyond the clients instead of wrapping onto the first.
void GetClientAddress(CChromatograph&, const Request& r, std::string& out) {
    out = r.panel.Connections().GetClientAddress(static_cast<uint8_t>(std::min<uint32_t>(r.sub, UINT8_MAX)));
}

// ---- EEPROM: serial number and user password ----

// Stored as text from outside is: no control bytes, and no more than the EEPROM keeps.
void SetSerialNumber(CChromatograph&, const Request& r, const ParamValue& v) {
    if (CExtSignals* s = Signals(r)) {
        std::string text = WithoutControlBytes(v.GetText());
        text.resize(std::min<size_t>(text.size(), CExtSignals::kSerialNumberLength));
        s->SetSerialNumber(text);
    }
}
// The characters before the first zero byte.
void GetSerialNumber(CChromatograph&, const Request& r, std::string& out) {
    if (CExtSignals* s = Signals(r)) {
        const std::string serial = s->GetSerialNumber();
        out = serial.substr(0, serial.find('\0'));
    }
}

// The front panel may drop the lock or change the password only while it is unlocked; anyone may lock it.
// PCs set both as their protocol allows (command 43 resets the password anyway).
bool MayChangeAccess(const Request& r) {
    return CPanel::IsCompClass(r.source) || r.panel.Settings().GetAccessFlag() == 0 ||
           r.panel.Settings().GetFullEditFlag() != 0;
}

void SetVerifyAccess(CChromatograph&, const Request& r, const ParamValue& v) {
    const uint8_t lock = SwitchOf(v);
    if (lock == 0 && !MayChangeAccess(r)) {
        return;
    }
    if (lock == 1 && r.panel.Settings().GetAccessFlag() == 0) {
        r.panel.Settings().SetFullEditFlag(0);
    }
    if (lock == 0) {
        if (CExtSignals* s = Signals(r)) {
            s->SetPasswordSwitch(false);
        }
    }
    r.panel.Settings().SetAccessFlag(lock);
}
void GetVerifyAccess(CChromatograph&, const Request& r, std::string& out) { FormatParam(out, "%d", r.panel.Settings().GetAccessFlag()); }

// A new password locks the panel and keeps the access already granted. Nothing of it is printed.
void SetPassword(CChromatograph&, const Request& r, const ParamValue& v) {
    CExtSignals* s = Signals(r);
    if (s == nullptr || !MayChangeAccess(r)) {
        return;
    }
    s->SetPasswordSwitch(true);
    r.panel.Settings().SetAccessFlag(1);
    s->StorePassword(v.GetText());
}
// The stored password is never handed out.
void GetPassword(CChromatograph&, const Request&, std::string& out) { out = "******"; }

// The password typed on the front panel: right grants access; wrong only says so.
void SetPasswordEntry(CChromatograph&, const Request& r, const ParamValue& v) {
    CExtSignals* s = Signals(r);
    if (s != nullptr && s->CheckPassword(v.GetText())) {
        r.panel.Settings().SetFullEditFlag(1);
        r.panel.Status().SetCommandResult(1);
        return;
    }
    r.panel.Status().SetCommandResult(0);
}
void GetPasswordEntry(CChromatograph&, const Request&, std::string& out) { out.assign(1, ' '); }

void SetClearUserHash(CChromatograph&, const Request& r, const ParamValue&) {
    if (CExtSignals* s = Signals(r)) {
        s->ClearConnectionModeFlag();
    }
}
// Nothing to read: the "0" already in the buffer stays.
void GetNothing(CChromatograph&, const Request&, std::string&) {}

// clang-format off
constexpr ChromatographRow kNetworkRows[] = {
    {56,  SetCurrentDate,    GetCurrentDate},    // "CurrentDate="
    {57,  SetCurrentTime,    GetCurrentTime},    // "CurrentTime="
    {58,  SetSleepMode,      GetSleepMode},      // "SleepMode="
    {59,  SetWakeUpTime,     GetWakeUpTime},     // "WakeUpTime="
    {91,  SetPowerOnMode,    GetPowerOnMode},    // "PowerOnMode="
    {75,  SetInterfaceText,  GetInterfaceText},  // "IPAddr="
    {94,  SetGateway,        GetGateway},        // "Gateway="
    {76,  nullptr,           GetEth0Mac},        // "MACAddr"
    {78,  nullptr,           GetUsb0Mac},        // "UsbMACAddr"
    {93,  nullptr,           GetClientAddress},
    {72,  SetSerialNumber,   GetSerialNumber},   // "SerialNumber="
    {65,  SetVerifyAccess,   GetVerifyAccess},   // "VerifyAccess="
    {66,  SetPassword,       GetPassword},       // "Password="
    {67,  SetPasswordEntry,  GetPasswordEntry},  // the front panel's password entry
    {88,  SetClearUserHash,  GetNothing},        // "ClearUserHash"
};
// clang-format on

}  // namespace

const ChromatographRow* FindChromatographNetworkRow(uint32_t param) {
    for (const ChromatographRow& row : kNetworkRows) {
        if (row.param == param) {
            return &row;
        }
    }
    return nullptr;
}
