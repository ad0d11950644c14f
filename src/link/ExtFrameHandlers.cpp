// The handlers of the frames accessories send: acknowledgements, commands, ident/state, measured values,
// configurations and data.
#include <cstdio>
#include <mutex>

#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/BON.h"
#include "accessories/Conditioner.h"
#include "accessories/CryoHub.h"
#include "accessories/DesorberPB.h"
#include "accessories/HydroSensor.h"
#include "accessories/PyrolysisPB.h"
#include "accessories/TDesorber.h"
#include "instrument/Panel.h"
#include "link/AccessoryHandlers.h"
#include "link/ExtPanel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "platform/Console.h"
#include "platform/Mutex.h"
#include "model/MessageQueue.h"

namespace {

// A frame's first byte is its type, and type 0 is the acknowledgement. SendAck puts the
// acknowledged kind in the second byte.
constexpr uint8_t kHandlerAckFrame = 0;
constexpr uint32_t kHandlerParamDevices = 163;
constexpr uint32_t kHandlerParamVersion = 365;
constexpr uint32_t kHandlerParamErrorNumber = 1800;
// This event number also heads every row of kErrorEventRows, as code 0. ErrorEventOf returns it
// for kinds that post no event.
constexpr uint16_t kHandlerNoError = 1700;
constexpr uint8_t kHandlerAvsReportsMethod = 2;
// AvsReportedMethod fills slot 0 and copies it into slots 1 to 5.
constexpr uint8_t kHandlerAvsSlots = 6;
constexpr uint8_t kHandlerHydroAlarm = 1;

// The shortest frame of each kind whose measured values the parameter handler reads (index: ExtDevKind).
// 0: the kind sends no such values.
constexpr uint8_t kParamMinLength[] = {3, 7, 5, 4, 15, 0, 0, 19, 9, 16, 11, 9};
// The automatic desorber's flags sit in Data[32] and Data[33], so the frame needs 34 bytes.
constexpr uint8_t kParamMinLengthTdsAuto = 34;
// The two AVS pressures occupy Data[7] to Data[10], so they are read only from frames of at least
// 11 bytes.
constexpr uint8_t kParamMinLengthAvsPressures = 11;
// AvsReportedMethod reads up to Data[14], so the frame needs 15 bytes.
constexpr uint8_t kConfigMinLengthAvs = 15;
// The hydro sensor configuration reads up to Data[11], so the frame needs 12 bytes.
constexpr uint8_t kConfigMinLengthHydro = 12;

// Event numbers of a reported error code, by kind; a code beyond a row's events gives event number 0.
struct ErrorEventRow {
    uint16_t kind;
    // count is how many entries of events are filled, and codes from count upward map to 0.
    uint8_t count;
    uint16_t events[10];
};
// The error code indexes the kind's events. For example, HSS code 3 gives 1723 and TDS code 4
// gives 1713. An HSS code of 8 or more gives 0.
constexpr ErrorEventRow kErrorEventRows[] = {
    {EXT_DEV_AS, 7, {1700, 1701, 1702, 1703, 1704, 1705, 1706}},
    {EXT_DEV_HSS, 8, {1700, 1711, 1712, 1723, 1713, 1725, 1714, 1727}},
    {EXT_DEV_GAS, 5, {1700, 1711, 1712, 1713, 1714}},
    {EXT_DEV_CND, 3, {1700, 1731, 1732}},
    {EXT_DEV_TDS, 10, {1700, 1741, 1742, 1743, 1713, 1745, 1746, 1747, 1748, 1749}},
    {EXT_DEV_PYR, 1, {1700}},
    {EXT_DEV_ASD, 1, {1700}},
    {EXT_DEV_PRL, 1, {1700}},
};

// Kinds that report their error code as a change of "ErrorNumber" rather than an event.
bool ReportsErrorNumber(const CExtDev& device) {
    // A thermodesorber reports through ErrorNumber only when it is the automatic one. The
    // desorber, the hydro sensor and the cryo hub always do.
    const uint16_t kind = device.GetSubType();
    if (kind == EXT_DEV_TDS) {
        return static_cast<const CTDesorber&>(device).IsAuto();
    }
    return kind == EXT_DEV_DES || kind == EXT_DEV_HS || kind == EXT_DEV_CHB;
}

bool PostsErrorEvent(uint16_t kind) { return kind != EXT_DEV_DES && kind != EXT_DEV_HS && kind != EXT_DEV_CHB; }

// The desorber, hydro sensor and cryo hub get 1700, but the state handler posts no event for them.
// An automatic thermodesorber gets 0. Every other kind looks up its row, and a kind without a row
// gets 0.
uint16_t ErrorEventOf(const CExtDev& device, uint8_t code) {
    const uint16_t kind = device.GetSubType();
    if (!PostsErrorEvent(kind)) {
        return kHandlerNoError;
    }
    if (ReportsErrorNumber(device)) {
        return 0;
    }
    for (const ErrorEventRow& row : kErrorEventRows) {
        if (row.kind == kind) {
            return code < row.count ? row.events[code] : 0;
        }
    }
    return 0;
}

// D[a]·D[b], the first-named byte high.
uint16_t Word(const PeripheralCadr& frame, int high, int low) {
    // For example, high byte 0x01 and low byte 0x2C give 300. Callers pass the offsets in either
    // order, according to how each accessory sends its words.
    return static_cast<uint16_t>(frame.Data[high] << 8 | frame.Data[low]);
}
// The same 16 bits are read as two's complement, so 0xFFFE gives -2.
int16_t SignedWord(const PeripheralCadr& frame, int high, int low) {
    return static_cast<int16_t>(Word(frame, high, low));
}
// The four bytes are little-endian from first. For example, 0x10, 0x27, 0, 0 give 10000.
int32_t Long(const PeripheralCadr& frame, int first) {
    return static_cast<int32_t>(static_cast<uint32_t>(frame.Data[first + 3]) << 24 |
                                static_cast<uint32_t>(frame.Data[first + 2]) << 16 |
                                static_cast<uint32_t>(frame.Data[first + 1]) << 8 | frame.Data[first]);
}

// The answer is null when there is no panel, no chromatograph, or no device on the port. Every
// handler below stops on null.
CExtDev* DeviceOfPort(CExtPanel& link, uint8_t port) {
    CPanel* panel = link.GetPanel();
    CChromatograph* chrom = panel != nullptr ? panel->GetChrom() : nullptr;
    return chrom != nullptr ? chrom->GetExtDevByPortNumber(port) : nullptr;
}

// Type 1 acknowledges a command, 4 a configuration and 5 data. Whatever follows the two bytes is
// zero, since the frame is value-initialised.
void SendAck(CExtPanel& link, uint8_t port, uint8_t type) {
    PeripheralCadr ack{};
    ack.Length = 2;
    ack.Data[0] = kHandlerAckFrame;
    ack.Data[1] = type;
    // Queued: the handlers run under the main mutex, and the reading pass writes the queue once it is free.
    link.QueuePeripheralFrame(port, ack);
}

// The change is posted as class 0 with the device's unique number, the parameter and its
// sub-number. The remaining fields are 0.
void NotifyDevice(CExtPanel& link, const CExtDev& device, uint32_t param, uint32_t sub) {
    link.GetPanel()->NotifyChanged(0, device.GetUniqueNumber(), param, sub, 0, 0);
}

void MethodRequest(CExtPanel& link, uint8_t port, CExtDev& device, const PeripheralCadr& frame) {
    platform::Con().Print("METODICA REQUEST\n");
    if (frame.Length > 5) {
        char version[32];
        std::snprintf(version, sizeof version, "%d.%d.%d.%d", frame.Data[2], frame.Data[3], frame.Data[4],
                      frame.Data[5]);
        device.SetVersion(version);
        device.SetModification(frame.Data[2]);
        NotifyDevice(link, device, kHandlerParamVersion, 0);
        platform::Con().Printf("temp_str = %s\n", version);
        link.GetPanel()->LogEvent("GetVersion " + device.GetVersion());
        platform::Con().Printf("GetModification = %d\n", device.GetModification());
    }
    // The hydro sensor gets its version recorded but is sent no method.
    if (device.GetSubType() != EXT_DEV_HS) {
        link.SendMetodica(port);
    }
}

// The measured values of each kind's parameter frame, at the offsets the kind sends them.
void AlsParams(CALS& als, const PeripheralCadr& frame) {
    als.SetV(frame.Data[1]);
    als.SetP(frame.Data[2]);
}

// AVS words come high byte first, unlike the thermodesorber's and pyrolysis unit's, which come low
// byte first.
void AvsParams(CAVS& avs, const PeripheralCadr& frame) {
    avs.AddMeasuredProbeTemp(Word(frame, 1, 2));
    avs.AddMeasuredTapTemp(Word(frame, 3, 4));
    avs.SetP(Word(frame, 5, 6));
    if (frame.Length >= kParamMinLengthAvsPressures) {
        avs.AddMeasuredPressure(0, Word(frame, 7, 8));
        avs.AddMeasuredPressure(1, Word(frame, 9, 10));
    }
}

void AgsParams(CAGS& ags, const PeripheralCadr& frame) {
    ags.AddMeasuredTapTemp(Word(frame, 1, 2));
    ags.SetP(Word(frame, 3, 4));
}

// The seconds are scaled by 100, as the AVS times are. For example, 90 s is stored as 9000.
void ConditionerParams(CConditioner& conditioner, const PeripheralCadr& frame) {
    const uint16_t seconds = Word(frame, 2, 3);
    platform::Con().Printf("ExtFrameParamProcessing PERIF_TYPE_CONDITIONER %d %d\n", frame.Data[1], seconds);
    conditioner.GetReportedTime().Set(seconds * 100u);
    conditioner.SetStatus(frame.Data[1]);
}

// An automatic desorber sends only its state flags, at the end of a longer frame.
void TDesorberParams(CTDesorber& tds, const PeripheralCadr& frame) {
    // The automatic desorber skips the manual layout entirely. A frame shorter than 34 bytes
    // updates nothing.
    if (tds.IsAuto()) {
        if (frame.Length >= kParamMinLengthTdsAuto) {
            tds.SetStateFlags(Word(frame, 33, 32));
        }
        return;
    }
    // Each reading is a word sent low byte first, at odd/even pairs from Data[1]. The stage and
    // the flags follow in Data[13] and Data[14].
    tds.AddData(CTDesorber::kDataTT, Word(frame, 2, 1));
    tds.AddData(CTDesorber::kDataBT, Word(frame, 4, 3));
    tds.AddData(CTDesorber::kDataRT, Word(frame, 6, 5));
    tds.AddData(CTDesorber::kDataLT, Word(frame, 8, 7));
    tds.AddData(CTDesorber::kDataFT, Word(frame, 10, 9));
    tds.AddData(CTDesorber::kDataPT, Word(frame, 12, 11));
    tds.SetStage(frame.Data[13]);
    tds.SetStateFlags(frame.Data[14]);
}

// Value i is built from Data[2i+1] as the high byte and Data[2i+2] as the low byte. For example,
// value 0 comes from Data[1] and Data[2].
void BonParams(CBON& bon, const PeripheralCadr& frame) {
    for (uint8_t i = 0; i < CBON::kMeasuredCount; ++i) {
        bon.AddMeasuredValue(i, SignedWord(frame, 2 * i + 1, 2 * i + 2));
    }
}

// The reading is stored times 10 and the CIT time times 100, both from low-byte-first words.
void PyrolysisParams(CPyrolysisPB& prl, const PeripheralCadr& frame) {
    prl.SetCMN(frame.Data[1]);
    prl.SetCIN(frame.Data[2]);
    prl.AddReading(Word(frame, 4, 3) * 10u);
    prl.GetCIT().Set(Word(frame, 6, 5) * 100u);
    prl.SetCPWR(frame.Data[7]);
    prl.SetStatusFlags(frame.Data[8]);
}

void HydroSensorParams(CHydroSensor& hs, const PeripheralCadr& frame) {
    hs.SetMeasuredValue(0, Long(frame, 1));
    const int32_t second = Long(frame, 5);
    // A negative second value is stored as 0. The third value is a low-byte-first word at Data[9]
    // and Data[10].
    hs.SetMeasuredValue(1, second < 0 ? 0 : second);
    hs.SetMeasuredValue(2, Word(frame, 10, 9));
}

void CryoHubParams(CCryoHub& hub, const PeripheralCadr& frame) {
    hub.AddComputerData(0, Word(frame, 2, 1));
    for (uint8_t i = 0; i < CCryoHub::kStatusCount; ++i) {
        // Status i comes from Data[3 + i], after the word in Data[1] and Data[2].
        hub.SetStatus(i, frame.Data[3 + i]);
    }
}

void DesorberParams(CDesorberPB& des, const PeripheralCadr& frame) {
    // Each mode test sees the mode as stored so far: a mode byte of 0 stored first rules out what follows.
    des.SetMeasuredValue(0, frame.Data[1]);
    des.SetMeasuredValue(1, frame.Data[2]);
    if (des.IsModeTwoToFour()) {
        // The signed word is widened before it becomes unsigned, so -2 is pushed as 0xFFFFFFFE
        // rather than 0xFFFE.
        des.PushReading(0, static_cast<uint32_t>(static_cast<int32_t>(SignedWord(frame, 4, 3))));
        des.PushReading(1, static_cast<uint32_t>(static_cast<int32_t>(SignedWord(frame, 6, 5))));
    }
    if (des.IsModeNotTwo()) {
        des.PushReading(3, Word(frame, 10, 9));
        des.SetMeasuredValue(2, Word(frame, 12, 11));
    }
    if (des.IsModeTwoToFour()) {
        des.SetMeasuredValue(3, Word(frame, 14, 13));
    }
    des.SetMeasuredValue(4, frame.Data[15]);
    // Length > 21 means at least 22 bytes, so Data[16] to Data[21] exist.
    if (frame.Length > 21) {
        if (des.IsModeTwoToFour()) {
            des.SetMeasuredValue(5, Word(frame, 17, 16));
            des.SetMeasuredValue(6, Word(frame, 19, 18));
        }
        if (des.IsModeNotTwo()) {
            des.SetMeasuredValue(7, Word(frame, 21, 20));
        }
    }
}

void AvsReportedMethod(CExtPanel& link, CAVS& avs, const PeripheralCadr& frame) {
    AvsMethodRecord* slot0 = avs.GetMethod(0);
    // Without slot 0 nothing is stored, no slot is copied, and no change is announced.
    if (slot0 == nullptr) {
        return;
    }
    slot0->SetInjectionsCount(Word(frame, 1, 2));
    // The temperatures and pressures come in tenths. For example, 1805 becomes 180.5.
    slot0->SetProbeTemp(static_cast<float>(Word(frame, 3, 4) / 10.0));
    // Both times come in seconds and are kept in hundredths.
    slot0->GetBlowingTime().Set(Word(frame, 5, 6) * 100u);
    slot0->SetTapTemp(static_cast<float>(Word(frame, 7, 8) / 10.0));
    slot0->GetSamplingTime().Set(Word(frame, 9, 10) * 100u);
    slot0->SetPressure1(static_cast<float>(Word(frame, 11, 12) / 10.0));
    slot0->SetPressure2(static_cast<float>(Word(frame, 13, 14) / 10.0));
    for (uint8_t slot = 1; slot < kHandlerAvsSlots; ++slot) {
        if (AvsMethodRecord* record = avs.GetMethod(slot); record != nullptr) {
            record->Assign(*slot0);
        }
    }
    NotifyDevice(link, avs, kHandlerParamDevices, 0);
}

}  // namespace

// Frames shorter than 2 bytes, or acknowledging any kind other than 2 to 5, are ignored.
void ExtFrameAckProcessing(CExtPanel& link, uint8_t port, PeripheralCadr frame) {
    if (frame.Length < 2) {
        return;
    }
    switch (frame.Data[1]) {
        case 2:
            platform::Con().Print("extPanel read ack COMMAND\n");
            link.SetAckWait(port, CExtPanel::kAckCommand, 0);
            // A command acknowledgement clears the wait and drops the head command
            // unconditionally, unlike a data acknowledgement.
            link.RemoveFirstCommand(port);
            break;
        case 3:
            platform::Con().Print("extPanel read ack METHOD\n");
            link.SetAckWait(port, CExtPanel::kAckMethod, 0);
            break;
        case 4: {
            const ClockThread* clock = link.GetPanel() != nullptr ? link.GetPanel()->GetGlobalTime() : nullptr;
            if (clock != nullptr) {
                platform::Con().Printf("%2.2d:%2.2d.%2.2d extPanel read ack Data %d %d\n",
                                       static_cast<int>(clock->GetMinutesOfHour()),
                                       static_cast<int>(clock->GetSecondsOfMinute()),
                                       static_cast<int>(clock->GetTenths()),
                                       link.GetAckWait(port, CExtPanel::kAckData),
                                       static_cast<int>(clock->GetTime()));
            }
            // Only an outstanding data frame leaves the queue: a stray acknowledgement must not drop the next.
            if (link.GetAckWait(port, CExtPanel::kAckData) != 0) {
                link.RemoveFirstDataCadr(port);
            }
            // The wait is cleared in either case, so a repeated acknowledgement finds it already 0
            // and removes nothing.
            link.SetAckWait(port, CExtPanel::kAckData, 0);
            break;
        }
        case 5:
            platform::Con().Print("extPanel read ack CONFIG\n");
            link.SetAckWait(port, CExtPanel::kAckConfig, 0);
            break;
        default:
            break;
    }
}

// Without a device on the port the command is neither acknowledged nor stored, and 1 is returned.
int ExtFrameCommandProcessing(CExtPanel& link, uint8_t port, PeripheralCadr frame) {
    platform::Con().Print("Prishla kommanda: ");
    CExtDev* device = DeviceOfPort(link, port);
    if (device == nullptr) {
        return 1;
    }
    platform::Con().Print("Send Podtverzdenie\n");
    // The acknowledgement is queued before the length check, so even a one-byte command is
    // acknowledged, and then 0 is returned.
    SendAck(link, port, 1);
    if (frame.Length < 2) {
        return 0;
    }
    // A two-byte command has no parameter and stores 0.
    const uint8_t param = frame.Length > 2 ? frame.Data[2] : 0;
    switch (frame.Data[1]) {
        case EXT_COMMAND_START:
            // The parameter is printed signed, so 0xFF shows as -1.
            platform::Con().Printf("START %d\n", static_cast<int8_t>(param));
            break;
        case EXT_COMMAND_METHOD_REQUEST:
            MethodRequest(link, port, *device, frame);
            // A method request returns before the command is stored on the device.
            return 1;
        case EXT_COMMAND_END:
            platform::Con().Print("END\n");
            break;
        case EXT_COMMAND_STOP:
            platform::Con().Print("STOP\n");
            break;
        case EXT_COMMAND_PRESTART:
            platform::Con().Print("PRESTART\n");
            break;
        default:
            // An unknown command was already acknowledged but is not stored, and the handler
            // returns 0.
            return 0;
    }
    device->SetExtCommand(frame.Data[1]);
    device->SetCommandParam(param);
    return 1;
}

int ExtFrameDeviceProcessing(CExtPanel& link, uint8_t port, PeripheralCadr frame) {
    platform::Con().Print("ExtFrameDeviceProcessing ");
    if (frame.Length < 3) {
        return 1;
    }
    // The top bit of Data[1] is masked off. For example, 0x8A gives type code 10.
    const uint8_t code = frame.Data[1] & 0x7F;
    // A code equal to the port's current type keeps the device. Any other code replaces it.
    if (static_cast<int8_t>(link.GetPortDevType(port)) != static_cast<int8_t>(code)) {
        if (link.GetPortDevType(port) != CExtPanel::kNoDevice) {
            // The device mutex is held only while the old device is removed, not during detection.
            std::lock_guard deviceLock(link.GetDeviceMutex());
            link.RemoveDevice(port);
        }
        link.SetPortDevType(port, code);
        DetectDevice(link, port);
    }
    // The state byte is processed on every ident frame of 3 bytes or more, after any re-detection.
    ExtDeviceStateProcessing(link, port, frame.Data[2]);
    return 1;
}

void ExtDeviceStateProcessing(CExtPanel& link, uint8_t port, uint8_t code) {
    CExtDev* device = DeviceOfPort(link, port);
    if (device == nullptr) {
        return;
    }
    // A code beyond the flag table counts as known while it is the last such code the device reported.
    const bool known = code < CExtDev::kErrorCodeCount ? device->HasErrorCode(code)
                                                       : code == device->GetLastHighErrorCode();
    if (!known) {
        const uint32_t number = device->GetUniqueNumber();
        platform::Con().Printf("errCode = %d Number = %u\n", code, number);
        // The event is computed before SetErrorCode, from the code just received.
        const uint16_t event = ErrorEventOf(*device, code);
        device->SetErrorCode(code);
        if (ReportsErrorNumber(*device)) {
            NotifyDevice(link, *device, kHandlerParamErrorNumber, code);
        }
        if (PostsErrorEvent(device->GetSubType()) && link.GetPanel()->GetEventQueue() != nullptr) {
            link.GetPanel()->GetEventQueue()->Post(0, number, event);
        }
        // This applies only the first time the alarm code is reported, since a known code skips
        // the whole block.
        if (device->GetSubType() == EXT_DEV_HS && code == kHandlerHydroAlarm) {
            // Hydrogen in the room: every heater and flow of the unit goes off.
            link.GetPanel()->EmergencyStop();
        }
    }
    // Code 0 clears the device's recorded codes, so every later fault is reported anew. Any other
    // code clears the no-error flag.
    if (code == 0) {
        device->ResetErrorCodes();
    } else {
        device->ClearNoErrorFlag();
    }
}

void ExtFrameParamProcessing(CExtPanel& link, uint8_t port, PeripheralCadr frame) {
    CExtDev* device = DeviceOfPort(link, port);
    if (device == nullptr) {
        return;
    }
    const uint16_t kind = device->GetSubType();
    // The frame is dropped silently if the kind is beyond the table, its minimum is 0, or the
    // frame is too short. Each parser below then only reads bytes the minimum covers.
    if (kind >= std::size(kParamMinLength) || kParamMinLength[kind] == 0 || frame.Length < kParamMinLength[kind]) {
        return;
    }
    switch (kind) {
        case EXT_DEV_AS:
            // The static casts rely on the subtype matching the class that detection made for the
            // port's code.
            AlsParams(static_cast<CALS&>(*device), frame);
            break;
        case EXT_DEV_HSS:
            AvsParams(static_cast<CAVS&>(*device), frame);
            break;
        case EXT_DEV_GAS:
            AgsParams(static_cast<CAGS&>(*device), frame);
            break;
        case EXT_DEV_CND:
            ConditionerParams(static_cast<CConditioner&>(*device), frame);
            break;
        case EXT_DEV_TDS:
            TDesorberParams(static_cast<CTDesorber&>(*device), frame);
            break;
        case EXT_DEV_BON:
            BonParams(static_cast<CBON&>(*device), frame);
            break;
        case EXT_DEV_PRL:
            PyrolysisParams(static_cast<CPyrolysisPB&>(*device), frame);
            break;
        case EXT_DEV_DES:
            DesorberParams(static_cast<CDesorberPB&>(*device), frame);
            break;
        case EXT_DEV_HS:
            HydroSensorParams(static_cast<CHydroSensor&>(*device), frame);
            break;
        case EXT_DEV_CHB:
            CryoHubParams(static_cast<CCryoHub&>(*device), frame);
            break;
        default:
            break;
    }
}

void ExtFrameConfigProcessing(CExtPanel& link, uint8_t port, PeripheralCadr frame) {
    platform::Con().Print("Send Podtverzdenie config\n");
    // The configuration is acknowledged even when the port has no device.
    SendAck(link, port, 4);
    CExtDev* device = DeviceOfPort(link, port);
    if (device == nullptr) {
        return;
    }
    const uint16_t kind = device->GetSubType();
    // Only an AVS whose modification (Data[2] of its method request) is 2 reports its method this
    // way.
    if (kind == EXT_DEV_HSS && device->GetModification() == kHandlerAvsReportsMethod &&
        frame.Length >= kConfigMinLengthAvs) {
        AvsReportedMethod(link, static_cast<CAVS&>(*device), frame);
    } else if (kind == EXT_DEV_HS && frame.Length >= kConfigMinLengthHydro) {
        auto& hs = static_cast<CHydroSensor&>(*device);
        hs.SetConfigValue(0, frame.Data[1]);
        hs.SetConfigValue(1, frame.Data[2]);
        hs.SetConfigValue(2, frame.Data[3]);
        // Values 3 to 6 are signed words sent low byte first, at Data[4] to Data[11].
        hs.SetConfigValue(3, SignedWord(frame, 5, 4));
        hs.SetConfigValue(4, SignedWord(frame, 7, 6));
        hs.SetConfigValue(5, SignedWord(frame, 9, 8));
        hs.SetConfigValue(6, SignedWord(frame, 11, 10));
        NotifyDevice(link, hs, kHandlerParamDevices, 0);
    }
}

void ExtFrameDataProcessing(CExtPanel& link, uint8_t port, PeripheralCadr frame) {
    platform::Con().Print("Send Podtverzdenie data\n");
    // The data is acknowledged before the device and kind checks, so dropped data is acknowledged
    // too.
    SendAck(link, port, 5);
    CExtDev* device = DeviceOfPort(link, port);
    if (device == nullptr) {
        return;
    }
    const uint16_t kind = device->GetSubType();
    // Only the ALS, the thermodesorber and the ALS 3D keep received data. Data from any other kind
    // is discarded.
    if (kind != EXT_DEV_AS && kind != EXT_DEV_TDS && kind != EXT_DEV_ASD) {
        return;
    }
    // The frame type goes; what the accessory sent follows from the first byte.
    if (frame.Length != 0) {
        // Every byte moves down one place. For example, Length 5 holding [type, a, b, c, d]
        // becomes Length 4 holding [a, b, c, d]. The frame is a copy, so the caller's frame keeps
        // its type byte.
        for (size_t i = 1; i < frame.Length; ++i) {
            frame.Data[i - 1] = frame.Data[i];
        }
        frame.Length = static_cast<uint8_t>(frame.Length - 1);
    }
    device->AddReceivedData(frame);
}

void BindAccessoryRoutes(ExtReadRoutes& routes) {
    // The index is the frame type: 0 ack, 1 command, 2 ident/state, 3 parameters, 4 configuration,
    // 5 data. Each lambda passes a copy of the frame to its by-value handler.
    ExtFrameHandler handlers[ExtReadRoutes::kFrameTypes] = {
        [](CExtPanel& link, uint8_t port, const PeripheralCadr& frame) { ExtFrameAckProcessing(link, port, frame); },
        [](CExtPanel& link, uint8_t port, const PeripheralCadr& frame) {
            ExtFrameCommandProcessing(link, port, frame);
        },
        [](CExtPanel& link, uint8_t port, const PeripheralCadr& frame) {
            ExtFrameDeviceProcessing(link, port, frame);
        },
        [](CExtPanel& link, uint8_t port, const PeripheralCadr& frame) {
            ExtFrameParamProcessing(link, port, frame);
        },
        [](CExtPanel& link, uint8_t port, const PeripheralCadr& frame) {
            ExtFrameConfigProcessing(link, port, frame);
        },
        [](CExtPanel& link, uint8_t port, const PeripheralCadr& frame) { ExtFrameDataProcessing(link, port, frame); },
    };
    for (uint8_t type = 0; type < ExtReadRoutes::kFrameTypes; ++type) {
        // Only empty slots are filled, so a handler placed beforehand, such as one set by a test,
        // is kept.
        if (!routes.frameHandlers[type]) {
            routes.frameHandlers[type] = std::move(handlers[type]);
        }
    }
    if (!routes.removeDevice) {
        // The remove route is likewise kept when it is already set.
        routes.removeDevice = [](CExtPanel& link, uint8_t port) { RemoveAccessoryOfPort(link, port); };
    }
}
