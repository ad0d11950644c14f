// The configuration and method frames of a detector, as tables of rows over what its kind has.
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Switcher.h"
#include "protocol/CadrCollect.h"
#include "protocol/ElementCadr.h"
#include "protocol/ElementCadrs.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"

namespace {

// What the rows of a detector's frames ask of the model, read once per frame.
struct DetCadrFacts {
    // Gates the "New" row.
    bool isNew = false;
    bool bothBoards = false;  // a gas module and a functional-regulator board: "UseOldGasBoard=" chooses
    bool frPath = false;      // the regulators are chosen on the functional-regulator board
    bool gmPath = false;      // ... on the gas module
    // Whether a gas module is present; gates the single-channel regulator rows of the non-flame
    // kinds.
    bool gasModule = false;
    // Whether the detector has gas channel 0; gates "GasType=".
    bool gas0 = false;
    // Whether it has gas channel 1; gates "HydrogenInc=" and "GasTypeSecond=".
    bool gas1 = false;
    bool pidType = false;            // the ionisation kinds name their class in "PIDType="
    bool lamp = false;               // the photo-ionisation kind sends its lamp programme
    uint32_t thermostats1 = 0;       // "Thermostat#": thermostats of subtype 1, + 1
    uint32_t regulators3 = 0;        // "Regulator#": detector regulators of three gas channels, + 1
    uint32_t regulators1 = 0;        // "Regulator...#": detector or gas-module regulators of one channel, + 1
    // Always one of the two literals MarkText returns, so the view never outlives its text.
    std::string_view rawMark = "0";  // the mark of the last raw sample the connection took
    // Stays 1 unless the method frame finds the detector is a switcher.
    uint32_t switchValues = 1;       // "Switch~" of the lamp programme
};

using DetRow = ElementCadrRow<DetCadrFacts>;

// Plain functions, each reading one fact, to fill a row's when, count and fixedValueOf slots in
// constant tables.
bool DetIsNew(const DetCadrFacts& f) { return f.isNew; }
bool DetBothBoards(const DetCadrFacts& f) { return f.bothBoards; }
bool DetFrPath(const DetCadrFacts& f) { return f.frPath; }
bool DetGmPath(const DetCadrFacts& f) { return f.gmPath; }
bool DetGasModule(const DetCadrFacts& f) { return f.gasModule; }
bool DetGas0(const DetCadrFacts& f) { return f.gas0; }
bool DetGas1(const DetCadrFacts& f) { return f.gas1; }
bool DetPidType(const DetCadrFacts& f) { return f.pidType; }
bool DetLamp(const DetCadrFacts& f) { return f.lamp; }
uint32_t DetThermCount(const DetCadrFacts& f) { return f.thermostats1; }
uint32_t DetReg3Count(const DetCadrFacts& f) { return f.regulators3; }
uint32_t DetReg1Count(const DetCadrFacts& f) { return f.regulators1; }
uint32_t DetSwitchCount(const DetCadrFacts& f) { return f.switchValues; }
std::string_view DetRawMark(const DetCadrFacts& f) { return f.rawMark; }

// Up to the raw sample mark; the filtered one goes out under its own number (see below).
constexpr DetRow kDetHeadRows[] = {
    {.name = ElementCadrKeys::kConfigHeader, .paramId = 0, .fixedValue = ElementCadrKeys::kHeaderValue},
    {.name = ElementCadrKeys::kThermType, .paramId = 0, .fixedValue = "1"},
    {.name = "New", .paramId = 1546, .when = DetIsNew},
    {.name = "Channel=", .paramId = 122},
    {.name = "SerialNumber=", .paramId = 72},
    {.name = "Name=", .paramId = 186},
    {.name = "Type=", .paramId = 188},
    {.name = "M", .paramId = 0, .fixedValueOf = DetRawMark},
};

// Thermostat rows come right after the mark, or after the filtered mark when that one goes out.
constexpr DetRow kDetThermRows[] = {
    {.name = "Thermostat#", .paramId = 155, .count = DetThermCount},
    {.name = "Thermostat=", .paramId = 123},
};

// Regulator blocks. The flame kinds choose their regulators on the board "UseOldGasBoard=" names.
constexpr DetRow kFlameRegRows[] = {
    {.name = "UseOldGasBoard=", .paramId = 175, .when = DetBothBoards},
    {.name = "Regulator#", .paramId = 161, .when = DetFrPath, .count = DetReg3Count},
    {.name = "Regulator=", .paramId = 160, .when = DetFrPath},
    {.name = "RegulatorFirst#", .paramId = 156, .when = DetGmPath, .count = DetReg1Count},
    {.name = "RegulatorSecond#", .paramId = 157, .when = DetGmPath, .count = DetReg1Count},
    {.name = "RegulatorThird#", .paramId = 158, .when = DetGmPath, .count = DetReg1Count},
    {.name = "RegulatorFirst=", .paramId = 139, .when = DetGmPath},
    {.name = "RegulatorSecond=", .paramId = 140, .when = DetGmPath},
    {.name = "RegulatorThird=", .paramId = 141, .when = DetGmPath},
    {.name = "GCA=", .paramId = 169},
    {.name = "GCB=", .paramId = 170},
    {.name = "GCC=", .paramId = 171},
};

// The regulator rows depend only on a gas module being present; "GCA=" always goes out.
constexpr DetRow kOneGasRegRows[] = {
    {.name = "RegulatorFirst#", .paramId = 156, .when = DetGasModule, .count = DetReg1Count},
    {.name = "RegulatorFirst=", .paramId = 139, .when = DetGasModule},
    {.name = "GCA=", .paramId = 169},
};

// The two-channel form of kOneGasRegRows: counts first, then the chosen regulators, then the GC
// rows.
constexpr DetRow kTwoGasRegRows[] = {
    {.name = "RegulatorFirst#", .paramId = 156, .when = DetGasModule, .count = DetReg1Count},
    {.name = "RegulatorSecond#", .paramId = 157, .when = DetGasModule, .count = DetReg1Count},
    {.name = "RegulatorFirst=", .paramId = 139, .when = DetGasModule},
    {.name = "RegulatorSecond=", .paramId = 140, .when = DetGasModule},
    {.name = "GCA=", .paramId = 169},
    {.name = "GCB=", .paramId = 170},
};

// The three-channel form, with the same gating and order.
constexpr DetRow kThreeGasRegRows[] = {
    {.name = "RegulatorFirst#", .paramId = 156, .when = DetGasModule, .count = DetReg1Count},
    {.name = "RegulatorSecond#", .paramId = 157, .when = DetGasModule, .count = DetReg1Count},
    {.name = "RegulatorThird#", .paramId = 158, .when = DetGasModule, .count = DetReg1Count},
    {.name = "RegulatorFirst=", .paramId = 139, .when = DetGasModule},
    {.name = "RegulatorSecond=", .paramId = 140, .when = DetGasModule},
    {.name = "RegulatorThird=", .paramId = 141, .when = DetGasModule},
    {.name = "GCA=", .paramId = 169},
    {.name = "GCB=", .paramId = 170},
    {.name = "GCC=", .paramId = 171},
};

// Sent between the regulator block and the settings block for every subtype.
constexpr DetRow kDetMiddleRows[] = {
    {.name = "Frequency=", .paramId = 135},
    {.name = "GasType=", .paramId = 137, .when = DetGas0},
};

// Settings blocks.
constexpr DetRow kFlameSettingRows[] = {
    {.name = "BurningLevel=", .paramId = 124},
    {.name = "HydrogenInc=", .paramId = 125, .when = DetGas1},
    {.name = "Candle=", .paramId = 146},
    {.name = "FlameControl=", .paramId = 154},
};
// Photo-ionisation settings.
constexpr DetRow kPidSettingRows[] = {
    {.name = "StartPosition=", .paramId = 166},
    {.name = "FlameControl=", .paramId = 154},
};
// The photometric kind's own, ahead of the flame's.
constexpr DetRow kFpdSettingRows[] = {
    {.name = "SupplyFEY=", .paramId = 126},
    {.name = "ZeroBackground=", .paramId = 127},
};
// Electron-capture kind's settings.
constexpr DetRow kEcdSettingRows[] = {
    {.name = "Current=", .paramId = 133},
};
// "GasTypeSecond=" goes out only for a detector with gas channel 1.
constexpr DetRow kTcdSettingRows[] = {
    {.name = "Power=", .paramId = 128},
    {.name = "Offset=", .paramId = 129},
    {.name = "Spiral=", .paramId = 130},
    {.name = "Inversion=", .paramId = 131},
    {.name = "BalanceControl=", .paramId = 176},
    {.name = "GasTypeSecond=", .paramId = 181, .when = DetGas1},
};
constexpr DetRow kAdcSettingRows[] = {
    {.name = "Polarity=", .paramId = 183},
    {.name = "Gain=", .paramId = 184},
};
constexpr DetRow kHidSettingRows[] = {
    {.name = "Voltage=", .paramId = 182},
};
// Shares the ids of "Power=", "Offset=", "Inversion=" and "BalanceControl=" with kTcdSettingRows,
// with "Sensor=" in place of "Spiral=".
constexpr DetRow kCcdSettingRows[] = {
    {.name = "Power=", .paramId = 128},
    {.name = "Offset=", .paramId = 129},
    {.name = "Sensor=", .paramId = 132},
    {.name = "Inversion=", .paramId = 131},
    {.name = "BalanceControl=", .paramId = 176},
};
constexpr DetRow kAadSettingRows[] = {
    {.name = "Range=", .paramId = 187},
};

// Closing rows for every subtype; "PIDType=" only for the FID, NPD and PID subtypes.
constexpr DetRow kDetTailRows[] = {
    {.name = "PIDType=", .paramId = 153, .when = DetPidType},
    {.name = "Number=", .paramId = 159},
    {.name = "PossSignalValue=", .paramId = 173},
    {.name = "UseDAC=", .paramId = 178},
    {.name = "KoefDAC=", .paramId = 179},
    {.name = "OffsetDAC=", .paramId = 180},
    {.name = "UseFilter=", .paramId = 185},
};

// The method frame: its header, then the lamp programme rows only for the photo-ionisation kind.
constexpr DetRow kDetMethodRows[] = {
    {.name = ElementCadrKeys::kMethodHeader, .paramId = 0, .fixedValue = ElementCadrKeys::kHeaderValue},
    {.name = "Switch~", .paramId = 134, .when = DetLamp, .count = DetSwitchCount},
};

using DetBlock = void (*)(ElementCadr&, const DetCadrFacts&);

// The fold expression adds the row tables in template argument order, so kFpdSettingRows goes out
// ahead of kFlameSettingRows.
template <const auto&... Rows>
void AddDetBlocks(ElementCadr& frame, const DetCadrFacts& facts) {
    (AddElementCadrRows(frame, Rows, facts), ...);
}

// The regulator and settings blocks of each subtype; a subtype not listed has neither.
struct DetSubtypeBlocks {
    uint16_t subType;
    // Null where the subtype has no regulator block.
    DetBlock regulators;
    DetBlock settings;
};
// ADC and HID have settings but no regulators.
constexpr DetSubtypeBlocks kDetSubtypeBlocks[] = {
    {DET_FID, AddDetBlocks<kFlameRegRows>, AddDetBlocks<kFlameSettingRows>},
    {DET_NPD, AddDetBlocks<kFlameRegRows>, AddDetBlocks<kFlameSettingRows>},
    {DET_PID, AddDetBlocks<kOneGasRegRows>, AddDetBlocks<kPidSettingRows>},
    {DET_FPD, AddDetBlocks<kFlameRegRows>, AddDetBlocks<kFpdSettingRows, kFlameSettingRows>},
    {DET_ECD, AddDetBlocks<kOneGasRegRows>, AddDetBlocks<kEcdSettingRows>},
    {DET_TCD, AddDetBlocks<kTwoGasRegRows>, AddDetBlocks<kTcdSettingRows>},
    {DET_ADC, nullptr, AddDetBlocks<kAdcSettingRows>},
    {DET_HID, nullptr, AddDetBlocks<kHidSettingRows>},
    {DET_CCD, AddDetBlocks<kOneGasRegRows>, AddDetBlocks<kCcdSettingRows>},
    {DET_AAD, AddDetBlocks<kThreeGasRegRows>, AddDetBlocks<kAadSettingRows>},
};

// Linear search; the first entry with the subtype wins; nullptr when it is not listed.
const DetSubtypeBlocks* FindDetSubtypeBlocks(uint16_t subType) {
    for (const DetSubtypeBlocks& blocks : kDetSubtypeBlocks) {
        if (blocks.subType == subType) {
            return &blocks;
        }
    }
    return nullptr;
}

// The per-connection arrays of the detector's queues are indexed 0-2; a connection number outside 1-3 reads
// those of the first.
uint8_t DetConnectionIndex(uint16_t connection) {
    // Connection 2 gives index 1; connections 0 and kComputerCount + 1 both give 0.
    return connection >= 1 && connection <= kComputerCount ? static_cast<uint8_t>(connection - 1) : 0;
}

// Any nonzero mark reads as "1".
std::string_view MarkText(uint8_t mark) { return mark != 0 ? "1" : "0"; }

// Reads the model once, so every row of one frame sees the same facts.
DetCadrFacts DetectorFacts(CPanel& panel, CDetector& detector, uint16_t connection) {
    CChromatograph& chrom = *panel.GetChrom();
    const bool gm = panel.Status().IsGasModulePresent() != 0;
    const bool fr = panel.Status().IsFuncRegulatorPresent() != 0;
    const bool old = detector.GetUseOldGasBoard() != 0;
    const uint16_t subType = detector.GetSubType();
    DetCadrFacts f;
    f.isNew = detector.IsNew();
    f.bothBoards = gm && fr;
    // With both boards, "UseOldGasBoard=" picks the path: old set gives gmPath, old clear gives
    // frPath; with only one board that board's path is taken; with neither, both paths are off and
    // only the GC rows of the regulator block remain.
    f.frPath = fr && (!gm || !old);
    f.gmPath = gm && (!fr || old);
    f.gasModule = gm;
    f.gas0 = detector.HasGasChannel(0);
    f.gas1 = detector.HasGasChannel(1);
    f.pidType = subType == DET_FID || subType == DET_NPD || subType == DET_PID;
    // Each count passes through ListCount before a row uses it.
    f.thermostats1 = ListCount(chrom.GetThermostatsCountByType(1));
    f.regulators3 = ListCount(chrom.GetRegCountByTypesAndCC(REG_TYPE_DET, 3));
    f.regulators1 = ListCount(chrom.GetRegCountByTypesAndCC(3, 1));
    // The raw mark this connection took.
    f.rawMark = MarkText(detector.GetRawFlag(DetConnectionIndex(connection)));
    return f;
}

}  // namespace

uint16_t CollectDetectorConfigCadr(CPanel& panel, TextCadrTable& table, CDetector& detector, uint16_t connection) {
    const DetCadrFacts facts = DetectorFacts(panel, detector, connection);
    // The configuration frame is built with method slot 0.
    ElementCadr frame(panel, table, detector, connection, 0);
    AddElementCadrRows(frame, kDetHeadRows, facts);
    // The filtered mark goes straight into the table under its own number, outside the frame's
    // rows, and Nested(1) is called once for that one extra entry.
    if (detector.GetUseFilter() != 0) {
        // The filtered signal is a device of its own on the PC, three numbers above the raw one.
        AddIntEntry(table, frame.DevName(), "M", frame.DevNumber() + 3,
                    MarkText(detector.GetFilteredFlag(DetConnectionIndex(connection))));
        frame.Nested(1);
    }
    AddElementCadrRows(frame, kDetThermRows, facts);
    // Looked up once; the same result gates both the regulator and the settings block, and an
    // unlisted subtype goes on to the middle and tail rows alone.
    const DetSubtypeBlocks* blocks = FindDetSubtypeBlocks(detector.GetSubType());
    if (blocks != nullptr && blocks->regulators != nullptr) {
        blocks->regulators(frame, facts);
    }
    AddElementCadrRows(frame, kDetMiddleRows, facts);
    if (blocks != nullptr && blocks->settings != nullptr) {
        blocks->settings(frame, facts);
    }
    AddElementCadrRows(frame, kDetTailRows, facts);
    // The frame's count of what it added.
    return frame.Count();
}

uint16_t CollectDetectorMethodCadr(CPanel& panel, TextCadrTable& table, CDetector& detector, uint16_t connection,
                                   uint16_t methodSlot) {
    // Only lamp and switchValues are set; every other fact keeps its default, which the method
    // rows do not read.
    DetCadrFacts facts;
    facts.lamp = detector.GetSubType() == DET_PID;
    // The lamp programme is the switcher part of the photo-ionisation detector.
    if (const auto* lamp = dynamic_cast<const CSwitcher*>(&detector)) {
        facts.switchValues = SwitchValueCount(*lamp, connection, 2);
    }
    ElementCadr frame(panel, table, detector, connection, methodSlot);
    // Only the header and lamp rows; no configuration rows go into the method frame.
    AddElementCadrRows(frame, kDetMethodRows, facts);
    return frame.Count();
}
