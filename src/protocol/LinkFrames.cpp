// The link's own small frames: discovery answer, identification, acknowledgement, stages, errors, progress.
#include "protocol/LinkFrames.h"

#include <string>
#include <string_view>

#include "bus/Device.h"
#include "bus/PowerModule.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Injector.h"
#include "protocol/CadrCollect.h"
#include "protocol/KeyStrings.h"
#include "regulation/Detector.h"
#include "services/NameDictionary.h"

namespace {

// Parameters these frames carry.
constexpr uint32_t kParamSerialNumber = 72;
constexpr uint32_t kParamProgress = 74;        // "SPP"
constexpr uint32_t kParamIpAddresses = 75;
constexpr uint32_t kParamExtProgress = 106;    // "EPW"
constexpr uint32_t kParamTcdType = 177;
constexpr uint32_t kParamStage = 201;
constexpr uint32_t kParamStageTime = 202;      // "CST"
constexpr uint32_t kParamVersion = 365;
constexpr uint32_t kParamProgram = 751;        // "PRG"
constexpr uint32_t kParamHardVersion = 756;    // "HV"
// Each kError id goes out as a flag entry whose name comes from ParamName and whose value is kSet;
// nothing is read through parameter access for them.
constexpr uint32_t kErrorDoorOpened = 1502;
constexpr uint32_t kErrorBackPanelFan = 1508;
constexpr uint32_t kErrorOvenLockOut = 1509;
constexpr uint32_t kErrorNotFound = 1544;
constexpr uint32_t kErrorColumnSettings = 1560;

// Addresses eth0 and usb0, each with its mask.
constexpr uint32_t kIpAddressValues = 4;
// The discovery answer reads as the first PC connection.
constexpr uint16_t kInfoConnection = 1;
// The instrument as a whole always goes out as number 1.
constexpr int32_t kInstrumentNumber = 1;
// Lost-element records of elements missing at start-up; those lost with a removed board are reported apart.
constexpr uint8_t kLostAtStartUp = 0;
// Power boards from this hardware version on report an oven lock-out.
constexpr uint16_t kLockOutHardVersion = 5;
// States of an accessory's firmware loading up to the end of its transfer report "EPW".
constexpr uint8_t kLastTransferState = 3;

// The letter the type table gives text values; the version, build date and client-address entries
// carry it because their values are written directly, not read from a registration.
constexpr std::string_view kTextLetter = KeyStrings::kParamTypeLetters[PARAM_TYPE_TEXT];
// The value of every flag entry these frames send. The lost-element notice is the one exception
// and sends "0".
constexpr std::string_view kSet = "1";

// Entries every board carries, in order.
constexpr uint32_t kBoardParams[] = {kParamProgram, kParamSerialNumber, kParamVersion, kParamHardVersion};

// Names come from the table's own parameter dictionary, so the error, version and progress entries
// need no fixed name text here.
std::string ParamName(const TextCadrTable& table, uint32_t paramId) {
    return CCadrCollect::GetParamTextName(table.Params(), paramId);
}

// The instrument's device name (class TYPE_NULL, subtype 0). The Ack, CF and CCR entries go under
// it with kInstrumentNumber.
std::string InstrumentName(const TextCadrTable& table) { return GetDevTextName(table.DevNames(), TYPE_NULL, 0); }

// The element's own number: a detector hides it behind its board's.
uint32_t UniqueOf(const CElement& element) { return element.GetUniqueNumber(); }

// The version is written from KeyStrings rather than read through parameter access, so it needs no
// element address or connection.
void AddVersion(TextCadrTable& table, std::string_view devName, int32_t devNumber) {
    AddTypedEntry(table, devName, ParamName(table, kParamVersion), devNumber, kTextLetter, KeyStrings::kVersionText);
}

void AddClientAddresses(CPanel& panel, TextCadrTable& table, std::string_view devName, int32_t devNumber) {
    // Slot 0 maps to CurrIPA and slot 1 to CurrIPB, so the slot index doubles as the index into
    // keys.
    const std::string_view keys[] = {KeyStrings::kCurrIPA, KeyStrings::kCurrIPB};
    for (uint8_t slot = 0; slot < std::size(keys); ++slot) {
        const std::string address = panel.Connections().GetClientAddress(slot);
        // A slot without a client has an empty address and sends nothing. With a client only in
        // slot 1, the frame carries CurrIPB alone.
        if (!address.empty()) {
            AddTypedEntry(table, devName, keys[slot], devNumber, kTextLetter, address);
        }
    }
}

void AddBoardParams(CPanel& panel, TextCadrTable& table, std::string_view devName, int32_t devNumber,
                    uint32_t addrClass, uint32_t addrNumber, uint16_t connection) {
    // One value each, in kBoardParams order, read at addrClass and addrNumber for the given
    // connection.
    for (uint32_t paramId : kBoardParams) {
        AddElementParam(panel, table, devName, devNumber, addrClass, addrNumber, paramId, connection, 1);
    }
}

// An amplifier's entries go out under the detector it carries; without one it has none.
void AddAmplifierEntries(CPanel& panel, TextCadrTable& table, CDevice& board, uint16_t connection) {
    // The amplifier is matched to a detector by the board's unique number. A board that carries no
    // detector sends no entries at all, not even its version.
    CDetector* detector = panel.GetChrom()->GetDetectorByBoardUniqueNumber(board.GetBoardUniqueNumber());
    if (detector == nullptr) {
        return;
    }
    const std::string name = GetElementTextName(table.DevNames(), *detector);
    const int32_t number = detector->GetCompNumber();
    const uint32_t unique = UniqueOf(*detector);
    // Addressed in working values at the detector's unique number, so the board's program, serial
    // and versions are read through the detector.
    AddBoardParams(panel, table, name, number, METHOD_SLOT_WORK, unique, connection);
    // Only these two detector subtypes add kParamTcdType after the four board entries.
    if (detector->GetSubType() == DET_TCD || detector->GetSubType() == DET_CCD) {
        AddElementParam(panel, table, name, number, METHOD_SLOT_WORK, unique, kParamTcdType, connection, 1);
    }
}

// A board goes out under its parameter class, whose name is its dictionary key; a board of unknown kind has
// no entries.
void AddBoardEntries(CPanel& panel, TextCadrTable& table, CDevice& board, uint16_t connection) {
    const uint32_t addrClass = board.GetParamClass();
    // Amplifiers take the detector path. Class 0 marks an unknown kind and sends nothing. Any
    // other class is read at the board's equal number but shown under its component number.
    if (addrClass == TYPE_AMP) {
        AddAmplifierEntries(panel, table, board, connection);
    } else if (addrClass != 0) {
        AddBoardParams(panel, table, GetDevTextName(table.DevNames(), addrClass, 0), board.GetCompNumber(),
                       addrClass, board.GetEqualNumber(), connection);
    }
}

void AddPowerBoardErrors(TextCadrTable& table, CPowerModule& board) {
    const int32_t number = board.GetCompNumber();
    // The door counts as open only when it reports exactly 1.
    if (board.IsDoorOpen() == 1) {
        AddIntEntry(table, KeyStrings::kPowerModule, ParamName(table, kErrorDoorOpened), number, kSet);
    }
    // Lock-out is checked only on hardware version 5 and up; a version 4 board with lock-out set
    // sends nothing.
    if (board.GetHardVersion() >= kLockOutHardVersion && board.GetOvenLockOut() != 0) {
        AddIntEntry(table, KeyStrings::kPowerModule, ParamName(table, kErrorOvenLockOut), number, kSet);
    }
    // A fan reading of 0 raises the back-panel fan error; any other value sends nothing.
    if (board.GetBackPanelFan() == 0) {
        AddIntEntry(table, KeyStrings::kPowerModule, ParamName(table, kErrorBackPanelFan), number, kSet);
    }
}

void AddChannelErrors(TextCadrTable& table, CChannel& channel) {
    // Looked up once per channel and shared by the injector and detector entries below.
    const std::string columnSettings = ParamName(table, kErrorColumnSettings);
    for (uint16_t i = 0; i < channel.GetInjectorsCount(); ++i) {
        CInjector* injector = channel.GetInjector(i);
        // A capillary injector whose raw column diameter or length is 0 is reported under device
        // "J" with the injector's component number.
        if (injector->GetSubType() == CInjector::kSubTypeCapillary &&
            (injector->GetColumnDiametrRaw() == 0 || injector->GetColumnLengthRaw() == 0)) {
            AddIntEntry(table, KeyStrings::kJ, columnSettings, injector->GetCompNumber(), kSet);
        }
    }
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        CDetector* detector = channel.GetDetector(i);
        // A detector is reported under the device name of its own type and subtype, with the same
        // column-settings parameter name.
        if (detector->NeedsThermostat() && !detector->HasThermostat()) {
            AddIntEntry(table, GetDevTextName(table.DevNames(), detector->GetType(), detector->GetSubType()),
                        columnSettings, detector->GetCompNumber(), kSet);
        }
    }
}

void AddInstrumentParam(CPanel& panel, TextCadrTable& table, uint32_t paramId, uint16_t connection) {
    // Reads one value from the working values at the instrument's element address.
    CChromatograph& chromatograph = *panel.GetChrom();
    AddElementParam(panel, table, GetElementTextName(table.DevNames(), chromatograph), chromatograph.GetCompNumber(),
                    METHOD_SLOT_WORK, UniqueOf(chromatograph), paramId, connection, 1);
}

}  // namespace

void CollectInfoCadr(CPanel& panel, TextCadrTable& table, CChromatograph& chromatograph) {
    const std::string name = GetElementTextName(table.DevNames(), chromatograph);
    const int32_t number = chromatograph.GetCompNumber();
    const uint32_t unique = UniqueOf(chromatograph);
    // Reads always go to kInfoConnection, whichever PC asked. That is why this frame takes no
    // connection argument.
    AddElementParam(panel, table, name, number, METHOD_SLOT_WORK, unique, kParamSerialNumber, kInfoConnection, 1);
    // One entry carrying all four address values: eth0, its mask, usb0, its mask.
    AddElementParam(panel, table, name, number, METHOD_SLOT_WORK, unique, kParamIpAddresses, kInfoConnection,
                    kIpAddressValues);
    AddVersion(table, name, number);
    AddClientAddresses(panel, table, name, number);
}

void CollectIdentCadr(CPanel& panel, TextCadrTable& table, uint16_t connection) {
    CChromatograph& chromatograph = *panel.GetChrom();
    const std::string name = GetElementTextName(table.DevNames(), chromatograph);
    const int32_t number = chromatograph.GetCompNumber();
    AddVersion(table, name, number);
    AddTypedEntry(table, name, KeyStrings::kVersionDate, number, kTextLetter, KeyStrings::kBuildDate);
    // The notice goes out once, before the individual records, if any element was lost or any new
    // element appeared.
    if (panel.Records().GetLostElementsCount() > 0 || panel.HasNewElements()) {
        AddIntEntry(table, InstrumentName(table), KeyStrings::kCCR, kInstrumentNumber, "0");
    }
    for (uint8_t i = 0; i < panel.Records().GetLostElementsCount(); ++i) {
        const LostElement& lost = panel.Records().GetLostElement(i);
        // Only start-up losses are reported here as not-found, addressed at TYPE_NULL. The records
        // stay in the list, because this frame removes none.
        if (lost.Origin == kLostAtStartUp) {
            AddElementParam(panel, table, lost.Name, lost.Number, TYPE_NULL, 0, kErrorNotFound, connection, 1);
        }
    }
    // Every board in device-list order. Boards of unknown kind, and amplifiers without a detector,
    // add nothing.
    for (uint16_t i = 0; i < panel.GetDeviceCount(); ++i) {
        AddBoardEntries(panel, table, *panel.GetDevice(static_cast<uint8_t>(i)), connection);
    }
    // Client addresses come last, after the boards, in this frame.
    AddClientAddresses(panel, table, name, number);
}

void CollectAckCadr(TextCadrTable& table) {
    AddIntEntry(table, InstrumentName(table), KeyStrings::kAck, kInstrumentNumber, kSet);
}

void CollectChannelStageCadr(CPanel& panel, TextCadrTable& table, uint16_t connection) {
    CChromatograph& chromatograph = *panel.GetChrom();
    for (uint16_t i = 0; i < chromatograph.GetChannelsCount(); ++i) {
        CChannel& channel = chromatograph.GetChannel(i);
        const int32_t number = channel.GetCompNumber();
        // The IB flag goes out only during a blowing run. Stage and stage time follow on every
        // cycle, under device "H" with the channel's component number.
        if (channel.IsBlowingRun() != 0) {
            AddIntEntry(table, KeyStrings::kH, KeyStrings::kIB, number, kSet);
        }
        AddElementParam(panel, table, KeyStrings::kH, number, METHOD_SLOT_WORK, UniqueOf(channel), kParamStage,
                        connection, 1);
        AddElementParam(panel, table, KeyStrings::kH, number, METHOD_SLOT_WORK, UniqueOf(channel),
                        kParamStageTime, connection, 1);
    }
}

void CollectErrorsCadr(CPanel& panel, TextCadrTable& table) {
    for (uint16_t i = 0; i < panel.GetDeviceCount(); ++i) {
        CDevice* board = panel.GetDevice(static_cast<uint8_t>(i));
        // Non-power boards are skipped before the cast. A board typed as a power module that is
        // not a CPowerModule also sends nothing.
        if (board->GetType() != kBoardPowerModule) {
            continue;
        }
        if (auto* powerBoard = dynamic_cast<CPowerModule*>(board)) {
            AddPowerBoardErrors(table, *powerBoard);
        }
    }
    // Channel errors follow all the power-board errors, channel by channel and injector before
    // detector within each channel.
    CChromatograph& chromatograph = *panel.GetChrom();
    for (uint16_t i = 0; i < chromatograph.GetChannelsCount(); ++i) {
        AddChannelErrors(table, chromatograph.GetChannel(i));
    }
}

void CollectConfigEndCadr(TextCadrTable& table) {
    // Like Ack, a single flag entry under the instrument's name.
    AddIntEntry(table, InstrumentName(table), KeyStrings::kCF, kInstrumentNumber, kSet);
}

void CollectSppCadr(CPanel& panel, TextCadrTable& table, uint16_t connection) {
    // Reads the progress parameter from the instrument's working values for this connection.
    AddInstrumentParam(panel, table, kParamProgress, connection);
}

void CollectEpwCadr(CPanel& panel, TextCadrTable& table, uint16_t connection) {
    // A state up to kLastTransferState sends EPW, otherwise SPP. For example, state 2 sends EPW
    // and state 4 sends SPP.
    AddInstrumentParam(panel, table, panel.Ports().GetExtDevProgState() <= kLastTransferState ? kParamExtProgress
                                                                                      : kParamProgress,
                       connection);
}
