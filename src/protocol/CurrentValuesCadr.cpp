// The current-values frame: heater traces, thermostat temperatures, the door, the ambient temperature and
// the power module's values, per PC.
#include "protocol/CurrentValuesCadr.h"

#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "base/TextUtils.h"
#include "bus/PowerModule.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Door.h"
#include "model/InPort.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "protocol/CadrCollect.h"
#include "protocol/StreamFanOut.h"
#include "protocol/TextCadr.h"
#include "regulation/Thermostat.h"

namespace {

// Parameter ids read from the working method slot, either through ReadCurrentParam or
// AddElementParam.
constexpr uint32_t kCurrentThermTemp = 502;    // "T*"
constexpr uint32_t kCurrentThermCount = 509;   // "T+"
constexpr uint32_t kCurrentTraceCount = 621;   // "D+"
constexpr uint32_t kCurrentTempCalibration = 112;
// Parallel to kDoorCoefficientNames: AddDoorValues walks the ids by index and takes the entry name
// at the same index, so both arrays must keep the same order and length.
constexpr std::array<uint32_t, 3> kDoorCoefficientIds = {628, 629, 630};
constexpr std::array<const char*, 3> kDoorCoefficientNames = {"KoefProp=", "KoefInt=", "KoefDiff="};
// One entry name per analog series of a power module, indexed by the series number k in
// AddPowerModuleValues.
constexpr std::array<const char*, CPowerModule::kAnalogSeries> kPowerChannelNames = {"WS", "WF", "UF", "GF",
                                                                                     "US", "GS", "UT", "GT"};
// Values per entry of each stream.
constexpr uint32_t kCurrentBlockValues = 20;
// Power-module streams take at most 10 values per entry, half of what the other streams take.
constexpr uint32_t kPowerBlockValues = 10;
// At most 20 bus-frame log records leave per call, each as its own entry; a full table stops the
// loop sooner.
constexpr uint32_t kFrameLogPerCall = 20;
// The thermostat's temperatures leave room for what follows them.
constexpr uint16_t kThermBlockHighest = 1996;
// The limit handed to AddFannedStream by every stream here except the thermostat temperatures: one
// below the table's capacity.
constexpr uint16_t kOneEntryHighest = kTextCadrCapacity - 1;
// Series index of the heater output trace in a thermostat's per-connection trace queues, used both
// to count and to pop.
constexpr uint8_t kHeaterTrace = 0;

// The string starts empty and holds whatever GetParametr writes for paramId of element `unique`
// under connection number `number`; used where the value needs an entry name of its own.
std::string ReadCurrentParam(CPanel& panel, uint32_t unique, uint32_t paramId, uint16_t number) {
    std::string value;
    GetParametr(panel, METHOD_SLOT_WORK, unique, paramId, 0, value, number);
    return value;
}

// The heater output trace: under the first element the thermostat heats (or that vaporizer's in-port) as
// "THRD", or under the thermostat as "D" when it heats nothing.
void AddHeaterTrace(CPanel& panel, TextCadrTable& table, CThermostat& thermostat, uint8_t connection) {
    CChromatograph& chrom = *panel.GetChrom();
    CElement& therm = thermostat;
    // The fallback view is the thermostat itself; it is replaced below as soon as the thermostat
    // heats any element.
    std::vector<StreamView> view{{"T", therm.GetCompNumber(), "D"}};
    if (CElement* first = chrom.GetElementByThermostat(therm.GetUniqueNumber())) {
        CElement* target = first;
        // A vaporizer is reported through the in-port it feeds when the chromatograph has one,
        // else as itself.
        if (first->GetType() == TYPE_VAP) {
            if (CInPort* inPort = chrom.GetInPortByVaporizer(dynamic_cast<CVaporizer*>(first))) {
                target = inPort;
            }
        }
        view.front() = {GetElementTextName(table.DevNames(), *target), target->GetCompNumber(), "THRD"};
    }
    // Each fill pops at most 20 values from this connection's heater trace, stopping early once it
    // empties; popped values leave the queue, so 45 queued values go out as 20, 20 and 5 over
    // three fills.
    AddFannedStream(table, view, kOneEntryHighest, "f", [&](TextCadr& cadr) {
        for (uint32_t i = 0; i < kCurrentBlockValues && thermostat.GetTraceCount(connection, kHeaterTrace) > 0; ++i) {
            AddTextCadrValue(cadr, FormatStreamReal(thermostat.PopTrace(connection, kHeaterTrace), 3));
        }
    });
}

// The temperatures: "T" and "T+" under the thermostat when it heats nothing, else "THRT" and "THRT+" under
// every enabled element it heats.
void AddThermTemperatures(CPanel& panel, TextCadrTable& table, CThermostat& thermostat, uint8_t connection,
                          uint16_t number) {
    CChromatograph& chrom = *panel.GetChrom();
    CElement& therm = thermostat;
    const int32_t n = therm.GetCompNumber();
    const uint32_t unique = therm.GetUniqueNumber();
    // Every element heated by this thermostat, disabled ones included; the count branch below goes
    // by whether this list is empty, not by how many views were made.
    const std::deque<CElement*> linked = chrom.GetElementsByThermostat(unique);
    std::vector<StreamView> views;
    if (linked.empty()) {
        views.push_back({"T", n, "T"});
    }
    for (CElement* element : linked) {
        // A disabled element gets no view, so when every linked element is disabled `views` ends
        // up empty while the "THRT+" path is still the one chosen.
        if (element->IsEnabled() != 0) {
            views.push_back({GetElementTextName(table.DevNames(), *element), element->GetCompNumber(), "THRT"});
        }
    }
    // Uses the lower limit kThermBlockHighest so the count entries after it still find room;
    // values carry five decimals.
    const bool taken = AddFannedStream(table, views, kThermBlockHighest, "f", [&](TextCadr& cadr) {
        for (uint32_t i = 0; i < kCurrentBlockValues && thermostat.GetHistoryCount(connection) > 0; ++i) {
            AddTextCadrValue(cadr, FormatStreamReal(thermostat.PopHistory(connection), 5));
        }
    });
    // When AddFannedStream reports the stream not taken, no count entry is added either.
    if (!taken) {
        return;
    }
    if (linked.empty()) {
        // A single "i" entry under "T+", read from the thermostat's own count parameter.
        AddTypedEntry(table, "T", "T+", n, "i", ReadCurrentParam(panel, unique, kCurrentThermCount, number));
    } else {
        // The count parameter read from the thermostat goes out under each linked element.
        AddLinkedThermParams(panel, table, linked, METHOD_SLOT_WORK, unique, kCurrentThermCount, number, 1);
    }
}

// The current temperature always goes out; the trace count and trace only while this connection
// has trace values queued, and the temperatures only while it has history queued.
void AddThermostatValues(CPanel& panel, TextCadrTable& table, CThermostat& thermostat, uint8_t connection,
                         uint16_t number) {
    CElement& therm = thermostat;
    const int32_t n = therm.GetCompNumber();
    const uint32_t unique = therm.GetUniqueNumber();
    AddElementParam(panel, table, "T", n, METHOD_SLOT_WORK, unique, kCurrentThermTemp, number, 1);
    // The trace count entry goes in ahead of the trace stream and does not depend on whether that
    // stream is taken.
    if (thermostat.GetTraceCount(connection, kHeaterTrace) > 0) {
        AddElementParam(panel, table, "T", n, METHOD_SLOT_WORK, unique, kCurrentTraceCount, number, 1);
        AddHeaterTrace(panel, table, thermostat, connection);
    }
    if (thermostat.GetHistoryCount(connection) > 0) {
        AddThermTemperatures(panel, table, thermostat, connection, number);
    }
}

void AddDoorValues(CPanel& panel, TextCadrTable& table, CDoor& door, uint8_t connection, uint16_t number) {
    // Nothing goes out for the door, not even its push count or coefficients, unless this
    // connection has new values queued.
    if (door.GetValueCount(connection) == 0) {
        return;
    }
    const int32_t n = door.GetCompNumber();
    // "E+" carries the door's overall push count, not the size of this connection's queue.
    AddIntEntry(table, "D", "E+", n, FormatStreamInt(door.GetPushCount()));
    // One "f" entry per regulation coefficient, each named from kDoorCoefficientNames at the same
    // index.
    for (size_t i = 0; i < kDoorCoefficientIds.size(); ++i) {
        AddTypedEntry(table, "D", kDoorCoefficientNames[i], n, "f",
                      ReadCurrentParam(panel, door.GetUniqueNumber(), kDoorCoefficientIds[i], number));
    }
    // The door's values go out as integers, up to 20 per entry.
    AddFannedStream(table, {{"D", n, "E"}}, kOneEntryHighest, "i", [&](TextCadr& cadr) {
        for (uint32_t i = 0; i < kCurrentBlockValues && door.GetValueCount(connection) > 0; ++i) {
            AddTextCadrValue(cadr, FormatStreamInt(door.PopValue(connection)));
        }
    });
}

void AddAmbientTemperature(CPanel& panel, TextCadrTable& table, uint8_t connection, uint16_t number) {
    CChromatograph& chrom = *panel.GetChrom();
    AmbientStore& store = chrom.GetAmbientStore();
    // Skipped whole, calibration included, when this connection has no temperatures queued.
    if (store.GetTemperatureQueueSize(connection) == 0) {
        return;
    }
    const int32_t n = chrom.GetCompNumber();
    // "ET+" is the store's overall temperature count; the values that follow carry one decimal.
    AddIntEntry(table, "C", "ET+", n, FormatStreamInt(store.GetTemperatureCount()));
    AddFannedStream(table, {{"C", n, "ET"}}, kOneEntryHighest, "f", [&](TextCadr& cadr) {
        for (uint32_t i = 0; i < kCurrentBlockValues && store.GetTemperatureQueueSize(connection) > 0; ++i) {
            AddTextCadrValue(cadr, FormatStreamReal(store.PopTemperature(connection), 1));
        }
    });
    // The calibration value goes after the stream, so it is added even when the stream found no
    // room.
    AddElementParam(panel, table, "C", n, METHOD_SLOT_WORK, chrom.GetUniqueNumber(), kCurrentTempCalibration,
                    number, 1);
}

void AddPowerModuleValues(TextCadrTable& table, CPowerModule& board, uint8_t connection, uint8_t resend) {
    const int32_t n = board.GetCompNumber();
    // Each series with queued values gets its own stream under its channel name, six decimals per
    // value; empty series are skipped.
    for (uint8_t k = 0; k < CPowerModule::kAnalogSeries; ++k) {
        if (board.GetAnalogValueCount(connection, k) == 0) {
            continue;
        }
        AddFannedStream(table, {{"PM", n, kPowerChannelNames[k]}}, kOneEntryHighest, "f", [&](TextCadr& cadr) {
            for (uint32_t i = 0; i < kPowerBlockValues && board.GetAnalogValueCount(connection, k) > 0; ++i) {
                AddTextCadrValue(cadr, FormatStreamReal(board.PopAnalogValue(connection, k), 6));
            }
        });
    }
    if (board.GetBackPanelValueCount(connection) > 0) {
        // The back-panel values go out as integers under "BF".
        AddFannedStream(table, {{"PM", n, "BF"}}, kOneEntryHighest, "i", [&](TextCadr& cadr) {
            for (uint32_t i = 0; i < kPowerBlockValues && board.GetBackPanelValueCount(connection) > 0; ++i) {
                AddTextCadrValue(cadr, FormatStreamInt(board.PopBackPanelValue(connection)));
            }
        });
    }
    // The reported states change only once their entry is in the frame: a full table tells them next time.
    const uint8_t lockOut = board.GetOvenLockOut() != 0 ? 1 : 0;
    // The && only calls AddIntEntry when the state differs, and the sent state is stored only when
    // it returns true: lock-out going from 0 to 1 with a full table leaves the sent state at 0, so
    // the next call tries again.
    if (lockOut != board.GetSentOvenLockOut(connection) &&
        AddIntEntry(table, "PM", "ErrorOvenLockOut", n, lockOut != 0 ? "1" : "0")) {
        board.SetSentOvenLockOut(connection, lockOut);
    }
    // Read without taking: the power-module cycle still has to send a changed output to the board.
    CTempControl& control = board.GetTempControl();
    const uint8_t cooling = control.GetCoolingOutput() != 0 ? 1 : 0;
    // `resend` forces the entry even when the output matches what was sent; as with the lock-out,
    // the sent value moves only when the entry was added.
    if ((cooling != control.GetSentCoolingOutput(connection) || resend != 0) &&
        AddIntEntry(table, "PM", "MS", n, cooling != 0 ? "1" : "0")) {
        control.SetSentCoolingOutput(connection, cooling);
    }
    // The log is shared: a record goes to whichever connection's frame takes it first.
    std::string hex;
    // Stops at 20 records, at an empty log or at a table with no room, whichever comes first.
    for (uint32_t i = 0; i < kFrameLogPerCall && board.GetBoardFrameCount() > 0 && TextCadrHasRoom(table); ++i) {
        TextCadr& cadr = NextTextCadr(table);
        NameTextCadr(cadr, "PM", n, "BB", "b");
        BoardFrameRecord record;
        board.PopBoardFrame(record);
        // The length is clamped to kMaxBytes so the hex conversion never reads past the record's
        // buffer; 12 bytes become 24 upper-case hex digits with ValuesCount 12, which is the byte
        // count the "b" type sends.
        const uint32_t length = std::min<uint32_t>(record.length, BoardFrameRecord::kMaxBytes);
        AddTextCadrValue(cadr, BytesToHexUpper(hex, record.bytes, length));
        cadr.ValuesCount = length;
        // The table's count is advanced once per entry, after its name, value and ValuesCount are
        // set.
        IncTextCadrCount(table);
    }
}

}  // namespace

// Groups are added in a fixed order (thermostats, doors, ambient temperature, power modules), so
// when the table fills, the earlier groups have taken the room first.
void CollectCurrentValuesCadr(CPanel& panel, TextCadrTable& table, uint8_t connection, uint16_t number,
                              uint8_t resend) {
    CChromatograph& chrom = *panel.GetChrom();
    for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
        // Empty thermostat slots are skipped; the same holds for door slots below.
        if (CThermostat* thermostat = chrom.GetThermostat(i)) {
            AddThermostatValues(panel, table, *thermostat, connection, number);
        }
    }
    for (uint16_t i = 0; i < chrom.GetDoorsCount(); ++i) {
        if (CDoor* door = chrom.GetDoor(i)) {
            AddDoorValues(panel, table, *door, connection, number);
        }
    }
    AddAmbientTemperature(panel, table, connection, number);
    for (uint16_t i = 0; i < panel.GetDeviceCount(); ++i) {
        CDevice* board = panel.GetDevice(static_cast<uint8_t>(i));
        // Only devices reporting the power-module type that also cast to CPowerModule are
        // collected.
        if (board != nullptr && board->GetType() == kBoardPowerModule) {
            if (auto* power = dynamic_cast<CPowerModule*>(board)) {
                AddPowerModuleValues(table, *power, connection, resend);
            }
        }
    }
}
