// An accessory's status frame: working set points, reading queues drained per PC and its data records.
#include "protocol/ExtDevStatusCadr.h"

#include <cstdio>
#include <string>

#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/BON.h"
#include "accessories/CryoHub.h"
#include "accessories/DesorberPB.h"
#include "accessories/HydroSensor.h"
#include "accessories/PyrolysisPB.h"
#include "accessories/TDesorber.h"
#include "base/TextUtils.h"
#include "instrument/Panel.h"
#include "protocol/CadrCollect.h"
#include "protocol/TextCadr.h"
#include "services/NameDictionary.h"

namespace {

// Passed as the class of every set point and parameter entry in the status frame.
constexpr uint32_t kExtDevStatusClass = 0;
// At most ten records go out per call; the rest stay queued for the next status frame.
constexpr size_t kExtDevHexRecords = 10;
// Up to this many readings are drained into one entry; the rest wait for the next frame.
constexpr uint32_t kExtDevReadingsPerEntry = 10;
// The BON reports faster than the others: its entries take twice as many readings.
constexpr uint32_t kBonReadingsPerEntry = 20;

// Each value selects one case of the switch in CollectExtDevStatusCadr.
enum class ExtStatusEntry : uint8_t { SetPoint, Param, Reading, HexData };

// One reading queue of an accessory: how many readings wait for a connection, and the oldest one, removed
// and printed as the frame shows it.
using ExtReadingCount = size_t (*)(CExtDev& device, uint8_t connection);
using ExtReadingText = std::string (*)(CExtDev& device, uint8_t connection);
using ExtStatusCondition = bool (*)(CExtDev& device);

// SetPoint uses paramId, name and typeLetter; Param uses only paramId; Reading uses name,
// typeLetter, count and pop; HexData uses none of them.
struct ExtStatusRow {
    ExtStatusEntry entry;
    uint32_t paramId;
    const char* name;  // the set point's base name or the reading's key; parameters use their own name
    // The type letter given to the entry's name, such as "f", "i" or "s".
    const char* typeLetter;
    ExtStatusCondition when;  // null: always
    // Asked once before the entry is opened and again before each pop, since every pop shortens
    // the queue.
    ExtReadingCount count;
    ExtReadingText pop;
};

// Rounds to one decimal: for example, 12.34 gives "12.3".
std::string ExtTenthsText(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%1.1f", value);
    return text;
}

// A reading the class hands back already in degrees (or bars).
std::string ExtScaledText(float value) { return ExtTenthsText(static_cast<double>(value)); }
// A whole-number reading in tenths.
std::string ExtWholeTenthsText(uint32_t value) { return ExtTenthsText(static_cast<double>(static_cast<float>(value) / 10.0f)); }

// An unchecked downcast; CollectExtDevStatusCadr runs the kind's isOfKind test before any row
// reaches these helpers.
template <typename Kind>
Kind& As(CExtDev& device) {
    return static_cast<Kind&>(device);
}

bool AlsMethodControlled(CExtDev& d) { return As<CALS>(d).IsMethodControlled(); }
// Gates the PA and PB set points and readings of the headspace sampler.
bool ModificationTwo(CExtDev& d) { return d.GetModification() == 2; }
bool DesorberManual(CExtDev& d) { return !As<CTDesorber>(d).IsAuto(); }
// Measured value 0 is read as the mode.
bool DesorberPBModeNot2(CExtDev& d) { return As<CDesorberPB>(d).GetMeasuredValue(0) != 2; }
// Modes 2 to 4 inclusive, so modes 3 and 4 pass both this test and DesorberPBModeNot2.
bool DesorberPBMode234(CExtDev& d) {
    const uint16_t mode = As<CDesorberPB>(d).GetMeasuredValue(0);
    return mode >= 2 && mode <= 4;
}

// Kind picks one of the CTDesorber data streams, such as kDataTT; count and pop must be given the
// same Kind so they read one queue.
template <uint8_t Kind>
size_t TDesorberCount(CExtDev& d, uint8_t c) { return As<CTDesorber>(d).GetDataCount(Kind, c); }
template <uint8_t Kind>
std::string TDesorberText(CExtDev& d, uint8_t c) { return ExtScaledText(As<CTDesorber>(d).PopData(Kind, c)); }
// The flow and pressure come back from the class in tenths of the unit the frame shows.
template <uint8_t Kind>
std::string TDesorberHundredthsText(CExtDev& d, uint8_t c) {
    // The tenths are divided by 10 before printing: a popped 125 gives "12.5".
    return ExtTenthsText(static_cast<double>(As<CTDesorber>(d).PopData(Kind, c) / 10.0f));
}

template <uint8_t Index>
size_t AvsPressureCount(CExtDev& d, uint8_t c) { return As<CAVS>(d).GetPressureCount(Index, c); }
template <uint8_t Index>
std::string AvsPressureText(CExtDev& d, uint8_t c) { return ExtScaledText(As<CAVS>(d).PopPressure(Index, c)); }

// CBON takes the connection before the index, while CTDesorber takes the kind before the
// connection.
template <uint8_t Index>
size_t BonCount(CExtDev& d, uint8_t c) { return As<CBON>(d).GetComputerDataCount(c, Index); }
template <uint8_t Index>
std::string BonText(CExtDev& d, uint8_t c) { return ExtScaledText(As<CBON>(d).PopComputerData(c, Index)); }

template <uint8_t Stream>
size_t DesorberPBCount(CExtDev& d, uint8_t c) { return As<CDesorberPB>(d).GetReadingCount(c, Stream); }
// The raw whole number is in tenths: 235 gives "23.5".
template <uint8_t Stream>
std::string DesorberPBText(CExtDev& d, uint8_t c) { return ExtWholeTenthsText(As<CDesorberPB>(d).PopReading(c, Stream)); }

// Index 0 holds the time, 1 the concentration and 2 the signed value, as the three text functions
// below read them.
template <uint8_t Index>
size_t HydroCount(CExtDev& d, uint8_t c) { return As<CHydroSensor>(d).GetMeasuredCount(c, Index); }

// Turns seconds into hh:mm:ss: 3725 gives hours 1, then (3725 - 3600) / 60 = 2 minutes, and 3725 -
// 60 * 62 = 5 seconds, so "01:02:05".
std::string HydroTimeText(CExtDev& d, uint8_t c) {
    const auto r = static_cast<uint32_t>(As<CHydroSensor>(d).PopMeasuredValue(c, 0));
    const uint32_t hours = r / 3600;
    char text[48];
    std::snprintf(text, sizeof text, "%2.2u:%2.2u:%2.2u", hours, (r - 3600 * hours) / 60, r - 60 * (r / 60));
    return text;
}

// With units 1 the value is divided by 10000 and printed with one decimal (25000 gives "2.5");
// with units 2 it is divided by 400 with no decimals; any other unit prints the raw value rounded
// to a whole number.
std::string HydroConcentrationText(CExtDev& d, uint8_t c) {
    auto& sensor = As<CHydroSensor>(d);
    const auto r = static_cast<float>(sensor.PopMeasuredValue(c, 1));
    double value = r;
    int decimals = 0;
    if (sensor.GetMeasUnits() == 1) {
        value = r / 10000.0;
        decimals = 1;
    } else if (sensor.GetMeasUnits() == 2) {
        value = r / 400.0;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%1.*f", decimals, value);
    return text;
}

std::string HydroSignedText(CExtDev& d, uint8_t c) {
    // Only the low 16 bits count, read as signed: 0xFFFE gives "-2".
    const auto low = static_cast<int16_t>(static_cast<uint16_t>(As<CHydroSensor>(d).PopMeasuredValue(c, 2) & 0xFFFF));
    return std::to_string(low);
}

// The set point's base name and letter go to AddStarParamEntry; a null "when" means the row is
// always sent.
constexpr ExtStatusRow SetPoint(uint32_t id, const char* base, const char* letter, ExtStatusCondition when = nullptr) {
    return {ExtStatusEntry::SetPoint, id, base, letter, when, nullptr, nullptr};
}
constexpr ExtStatusRow Param(uint32_t id, ExtStatusCondition when = nullptr) {
    return {ExtStatusEntry::Param, id, nullptr, nullptr, when, nullptr, nullptr};
}
constexpr ExtStatusRow Reading(const char* key, const char* letter, ExtReadingCount count, ExtReadingText pop,
                               ExtStatusCondition when = nullptr) {
    return {ExtStatusEntry::Reading, 0, key, letter, when, count, pop};
}
constexpr ExtStatusRow HexData() { return {ExtStatusEntry::HexData, 0, nullptr, nullptr, nullptr, nullptr, nullptr}; }

// Without method control the liquid sampler sends only its received data.
const ExtStatusRow kAlsStatus[] = {
    SetPoint(1010, "P", "i", AlsMethodControlled),
    Param(1017, AlsMethodControlled),
    Param(1018, AlsMethodControlled),
    HexData(),
};

// The probe and tap temperature readings are always sent; the pressure rows only for modification
// 2.
const ExtStatusRow kAvsStatus[] = {
    SetPoint(1010, "P", "i"),
    SetPoint(1043, "PT", "f"),
    SetPoint(1044, "TT", "f"),
    SetPoint(1049, "PA", "f", ModificationTwo),
    SetPoint(1050, "PB", "f", ModificationTwo),
    Param(1018),
    Reading("PT", "f", [](CExtDev& d, uint8_t c) { return As<CAVS>(d).GetProbeTempCount(c); },
            [](CExtDev& d, uint8_t c) { return ExtScaledText(As<CAVS>(d).PopProbeTemp(c)); }),
    Reading("TT", "f", [](CExtDev& d, uint8_t c) { return As<CAVS>(d).GetTapTempCount(c); },
            [](CExtDev& d, uint8_t c) { return ExtScaledText(As<CAVS>(d).PopTapTemp(c)); }),
    Reading("PA", "f", AvsPressureCount<0>, AvsPressureText<0>, ModificationTwo),
    Reading("PB", "f", AvsPressureCount<1>, AvsPressureText<1>, ModificationTwo),
};

const ExtStatusRow kAgsStatus[] = {
    SetPoint(1010, "P", "i"),
    SetPoint(1044, "TT", "f"),
    Param(1018),
    Reading("TT", "f", [](CExtDev& d, uint8_t c) { return As<CAGS>(d).GetComputerDataCount(c); },
            [](CExtDev& d, uint8_t c) { return ExtScaledText(As<CAGS>(d).PopComputerData(c)); }),
};

// The conditioner sends four parameters and no readings.
const ExtStatusRow kConditionerStatus[] = {Param(1032), Param(1034), Param(1035), Param(1036)};

// Param 1095 and the received data are sent for every desorber; the set points and Param 201 only
// for a manual one. The readings are always drained.
const ExtStatusRow kTDesorberStatus[] = {
    Param(1095),
    HexData(),
    SetPoint(1044, "TT", "f", DesorberManual),
    SetPoint(1102, "BT", "f", DesorberManual),
    SetPoint(1103, "RT", "f", DesorberManual),
    SetPoint(1073, "LT", "f", DesorberManual),
    SetPoint(1104, "FT", "f", DesorberManual),
    SetPoint(1105, "PT", "f", DesorberManual),
    Param(201, DesorberManual),
    Reading("TT", "f", TDesorberCount<CTDesorber::kDataTT>, TDesorberText<CTDesorber::kDataTT>),
    Reading("BT", "f", TDesorberCount<CTDesorber::kDataBT>, TDesorberText<CTDesorber::kDataBT>),
    Reading("RT", "f", TDesorberCount<CTDesorber::kDataRT>, TDesorberText<CTDesorber::kDataRT>),
    Reading("LT", "f", TDesorberCount<CTDesorber::kDataLT>, TDesorberText<CTDesorber::kDataLT>),
    Reading("FT", "f", TDesorberCount<CTDesorber::kDataFT>, TDesorberHundredthsText<CTDesorber::kDataFT>),
    Reading("PT", "f", TDesorberCount<CTDesorber::kDataPT>, TDesorberHundredthsText<CTDesorber::kDataPT>),
};

// The BON's six reading queues come before its twelve parameters; they take up to 20 readings
// each.
const ExtStatusRow kBonStatus[] = {
    Reading("TPL", "f", BonCount<0>, BonText<0>),
    Reading("TCL", "f", BonCount<1>, BonText<1>),
    Reading("TIA", "f", BonCount<2>, BonText<2>),
    Reading("TIB", "f", BonCount<3>, BonText<3>),
    Reading("PT", "f", BonCount<4>, BonText<4>),
    Reading("RSR", "f", BonCount<5>, BonText<5>),
    Param(1231), Param(1232), Param(1233), Param(1234), Param(1235), Param(1236),
    Param(1237), Param(1238), Param(1239), Param(1240), Param(1241), Param(1242),
};

const ExtStatusRow kPyrolysisPBStatus[] = {
    Param(1114), Param(1115), Param(1117), Param(1118), Param(1119), Param(1120), Param(1121),
    Reading("T", "f", [](CExtDev& d, uint8_t c) { return As<CPyrolysisPB>(d).GetReadingCount(c); },
            [](CExtDev& d, uint8_t c) { return ExtScaledText(As<CPyrolysisPB>(d).PopReading(c)); }),
};

// Params 1137 and 1115 are always sent; the rest follow the mode in measured value 0.
const ExtStatusRow kDesorberPBStatus[] = {
    Param(1137),
    Param(1115),
    Param(1119, DesorberPBModeNot2), Param(1145, DesorberPBModeNot2),
    Param(1142, DesorberPBModeNot2), Param(1150, DesorberPBModeNot2),
    Param(1146, DesorberPBMode234), Param(1147, DesorberPBMode234), Param(1143, DesorberPBMode234),
    Param(1148, DesorberPBMode234), Param(1149, DesorberPBMode234),
    Reading("UZ", "f", DesorberPBCount<0>, DesorberPBText<0>),
    Reading("LT", "f", DesorberPBCount<1>, DesorberPBText<1>),
    Reading("YT", "f", DesorberPBCount<2>, DesorberPBText<2>),
    Reading("IT", "f", DesorberPBCount<3>, DesorberPBText<3>),
};

// The time is sent as text ("s"), the concentration as a number with decimals ("f") and the signed
// value as a whole number ("i").
const ExtStatusRow kHydroSensorStatus[] = {
    Reading("CTM", "s", HydroCount<0>, HydroTimeText),
    Reading("CH", "f", HydroCount<1>, HydroConcentrationText),
    Reading("CA", "i", HydroCount<2>, HydroSignedText),
};

// Its readings are whole tenths, so they go through ExtWholeTenthsText rather than ExtScaledText.
const ExtStatusRow kCryoHubStatus[] = {
    SetPoint(1170, "T", "f"),
    Param(1179), Param(1180), Param(1181), Param(1182), Param(1183), Param(201),
    Param(1172), Param(1173), Param(1174),
    Reading("T", "f", [](CExtDev& d, uint8_t c) { return As<CCryoHub>(d).GetComputerDataCount(c, 0); },
            [](CExtDev& d, uint8_t c) { return ExtWholeTenthsText(As<CCryoHub>(d).PopComputerData(c, 0)); }),
};

// The rows of a kind, and the test that a device really is of the kind's class (a device of another class under
// that kind, which detection never makes, gets no entries rather than a wrong cast); null: any device of the kind.
struct ExtStatusKind {
    uint16_t kind;
    const ExtStatusRow* rows;
    size_t count;
    // Null skips the test; only the conditioner has none, since it has no typed rows.
    bool (*isOfKind)(const CExtDev& device);
};

// N is taken from the array, so an entry's count always matches its rows.
template <size_t N>
constexpr ExtStatusKind KindRows(uint16_t kind, const ExtStatusRow (&rows)[N],
                                 bool (*isOfKind)(const CExtDev& device)) {
    return {kind, rows, N, isOfKind};
}

// Kinds without a row (the pyrolyser of kind 5, the manual device) send nothing of their own.
// clang-format off
const ExtStatusKind kExtStatusKinds[] = {
    KindRows(EXT_DEV_AS,  kAlsStatus,         IsExtDevOf<CALS>),
    KindRows(EXT_DEV_ASD, kAlsStatus,         IsExtDevOf<CALS>),
    KindRows(EXT_DEV_HSS, kAvsStatus,         IsExtDevOf<CAVS>),
    KindRows(EXT_DEV_GAS, kAgsStatus,         IsExtDevOf<CAGS>),
    KindRows(EXT_DEV_CND, kConditionerStatus, nullptr),
    KindRows(EXT_DEV_TDS, kTDesorberStatus,   IsExtDevOf<CTDesorber>),
    KindRows(EXT_DEV_BON, kBonStatus,         IsExtDevOf<CBON>),
    KindRows(EXT_DEV_PRL, kPyrolysisPBStatus, IsExtDevOf<CPyrolysisPB>),
    KindRows(EXT_DEV_DES, kDesorberPBStatus,  IsExtDevOf<CDesorberPB>),
    KindRows(EXT_DEV_HS,  kHydroSensorStatus, IsExtDevOf<CHydroSensor>),
    KindRows(EXT_DEV_CHB, kCryoHubStatus,     IsExtDevOf<CCryoHub>),
};
// clang-format on

void AddReadingEntry(TextCadrTable& table, const std::string& devName, int32_t devNumber, const ExtStatusRow& row,
                     CExtDev& device, uint8_t connection, uint32_t limit) {
    // The queue is checked first, so no empty entry takes a table slot and a full table leaves the
    // readings queued.
    if (row.count(device, connection) == 0 || !TextCadrHasRoom(table)) {
        return;
    }
    TextCadr& cadr = NextTextCadr(table);
    NameTextCadr(cadr, devName, devNumber, row.name, row.typeLetter);
    // Starts the value list at zero before the readings are appended.
    cadr.ValuesCount = 0;
    // Stops at the limit or at an empty queue: 25 waiting readings with a limit of 10 send 10 and
    // leave 15 for the next frames.
    for (uint32_t i = 0; i < limit && row.count(device, connection) != 0; ++i) {
        AddTextCadrValue(cadr, row.pop(device, connection));
    }
    // The entry is counted only once its values are in.
    IncTextCadrCount(table);
}

}  // namespace

void AddExtDevHexData(std::string_view devName, uint16_t devNumber, CPanel& panel, TextCadrTable& table,
                      CExtDev& device, uint8_t /*connection*/, uint16_t source) {
    // The source is cut to 8 bits before it is compared with the main user, so only that
    // connection drains the shared record queue.
    if (static_cast<uint8_t>(source) != panel.Connections().GetMainUser() || device.GetReceivedDataCount() == 0 ||
        !TextCadrHasRoom(table)) {
        return;
    }
    TextCadr& cadr = NextTextCadr(table);
    NameTextCadr(cadr, devName, devNumber, "C", "s");
    cadr.ValuesCount = 0;
    std::string text;
    // One record is reused for every pop; each pass turns its first Length bytes into hex.
    PeripheralCadr record{};
    // Stops at ten records or when the queue is empty, whichever comes first.
    for (size_t i = 0; i < kExtDevHexRecords && device.GetReceivedDataCount() != 0; ++i) {
        device.PopReceivedData(record);
        AddTextCadrValue(cadr, BytesToHexLower(text, record.Data, record.Length));
    }
    IncTextCadrCount(table);
}

void CollectExtDevStatusCadr(CPanel& panel, TextCadrTable& table, CExtDev& device, uint8_t connection,
                             uint16_t source) {
    // The name, number and unique number are read once and shared by every entry of the frame.
    const std::string devName = GetDevTextName(table.DevNames(), TYPE_ED, device.GetSubType());
    const auto devNumber = static_cast<uint16_t>(device.GetCompNumber());
    const uint32_t unique = device.GetUniqueNumber();
    // The limit is chosen by subtype, so a BON takes 20 readings per entry and every other kind
    // 10.
    const uint32_t limit = device.GetSubType() == EXT_DEV_BON ? kBonReadingsPerEntry : kExtDevReadingsPerEntry;
    // The first matching kind is handled and the function returns; a subtype with no entry adds
    // nothing.
    for (const ExtStatusKind& kind : kExtStatusKinds) {
        if (kind.kind != device.GetSubType()) {
            continue;
        }
        if (kind.isOfKind != nullptr && !kind.isOfKind(device)) {
            // Returns at once, so a device that fails the class test adds no entries and is never
            // cast.
            return;
        }
        for (size_t i = 0; i < kind.count; ++i) {
            const ExtStatusRow& row = kind.rows[i];
            // A failed condition skips only that row; the rows after it are still tried.
            if (row.when != nullptr && !row.when(device)) {
                continue;
            }
            switch (row.entry) {
                case ExtStatusEntry::SetPoint:
                    AddStarParamEntry(panel, table, devName, devNumber, kExtDevStatusClass, unique, row.paramId,
                                      row.name, row.typeLetter, source);
                    break;
                case ExtStatusEntry::Param:
                    AddElementParam(panel, table, devName, devNumber, kExtDevStatusClass, unique, row.paramId,
                                    source, 1);
                    break;
                case ExtStatusEntry::Reading:
                    AddReadingEntry(table, devName, devNumber, row, device, connection, limit);
                    break;
                case ExtStatusEntry::HexData:
                    // The connection is passed on but not used there; the main-user test on source
                    // decides who gets the records.
                    AddExtDevHexData(devName, devNumber, panel, table, device, connection, source);
                    break;
            }
        }
        // Returns after the kind's rows, so a later entry with the same kind is never reached.
        return;
    }
}
