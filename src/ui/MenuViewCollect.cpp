// The view rows of every element kind: temperatures, signals, gases and positions.
#include "ui/MenuViewCollect.h"

#include <array>
#include <cstdint>
#include <string>

#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/Conditioner.h"
#include "accessories/ManualExtDev.h"
#include "model/LangStrings.h"
#include "model/Clapan.h"
#include "model/Element.h"
#include "model/GasIndicator.h"
#include "model/Injector.h"
#include "model/RegulatorOwner.h"
#include "model/Tap.h"
#include "model/ThermOwner.h"
#include "model/Vaporizer.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/GasChannel.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "ui/MenuElementRows.h"
#include "ui/MenuFactories.h"

namespace {

// Language texts of the view rows.
constexpr uint16_t kViewLangThermostat = 5;
constexpr uint16_t kViewLangSignal = 50;
constexpr uint16_t kViewLangInjectorSecondGas = 51;
constexpr uint16_t kViewLangPosition = 119;
constexpr uint16_t kViewLangFlowTap = 355;
constexpr uint16_t kViewLangColumnFlow = 526;

// Parameter codes the view rows read.
constexpr int32_t kViewParamSignal = 121;
constexpr int32_t kViewParamPosition = 167;
constexpr int32_t kViewParamThermMeasured = 501;
constexpr int32_t kViewParamThermSetPoint = 502;
constexpr int32_t kViewParamCarrierFlow = 661;

// One read-only row of a fixed table: a pair (two codes) or a single second value (param 0 unused).
struct ViewTableRow {
    // The language text number; `entry` is the second argument passed to GetLangString.
    uint16_t text;
    uint16_t entry;
    // true makes a two-code pair row; false makes a single view row from param2.
    bool pair;
    int32_t param;
    int32_t param2;
};

// Every row is bound to the working method slot. For a single row only param2 is read, so the
// tables put 0 in param.
void ViewRowOf(CMenu2* node, const ViewTableRow& row, int32_t number) {
    const std::string title = GetLangString(row.text, row.entry);
    if (row.pair) {
        MakeMenuPair(node, title, METHOD_SLOT_WORK, number, row.param, row.param2);
    } else {
        MakeMenuView(node, title, METHOD_SLOT_WORK, number, row.param2);
    }
}

// Each fixed table is passed by reference, and the template takes its length from the array type.
template <size_t N>
void ViewRowsOf(CMenu2* node, const std::array<ViewTableRow, N>& rows, int32_t number) {
    for (const ViewTableRow& row : rows) {
        ViewRowOf(node, row, number);
    }
}

// The row pairs the set point with the measured temperature and carries the thermostat's own
// element number, not the owner's. An owner without a thermostat gets no row.
void ViewThermostatRow(CMenu2* node, const CThermOwner& owner) {
    if (const CThermostat* thermostat = owner.GetThermostat()) {
        MakeMenuPair(node, GetLangString(kViewLangThermostat, 0), METHOD_SLOT_WORK, MenuElementNumber(*thermostat),
                     kViewParamThermSetPoint, kViewParamThermMeasured);
    }
}

void ViewPositionRow(CMenu2* node, const CElement& element) {
    MakeMenuView(node, GetLangString(kViewLangPosition, 0), METHOD_SLOT_WORK, MenuElementNumber(element),
                 kViewParamPosition);
}

// The gas row of a gas index, titled by the channel's mode in the working values.
void ViewGasRow(CMenu2* node, const CRegulatorOwner& owner, uint8_t gasIndex) {
    // A missing gas channel at this index leaves the row out.
    if (const CGasChannel* channel = owner.GetGasChannel(gasIndex)) {
        MenuGasViewRow(node, MenuGasRowTitle(*channel, METHOD_SLOT_WORK), *channel);
    }
}

// A detector's gas rows: gas index, text, and the digit that follows the text ('\0' for none).
struct DetectorViewGas {
    uint8_t gasIndex;
    uint16_t text;
    // The suffix is appended with no space, e.g. the pressure text followed by '2'.
    char suffix;
};

struct DetectorViewRows {
    // count says how many entries of `gases` are used; they are read from index 0 up.
    uint8_t count;
    std::array<DetectorViewGas, 3> gases;
    // true adds a position row after the gas rows.
    bool position;
};

// Multi-gas detectors list gas index 2 first, then 1, then 0. An unknown subtype gives no gas rows
// and no position, so such a detector still gets its thermostat and signal rows.
DetectorViewRows DetectorViewRowsOf(uint16_t subtype) {
    switch (subtype) {
        case DET_FID:
        case DET_NPD:
        case DET_FPD:
            return {3, {{{2, 69, '\0'}, {1, 68, '\0'}, {0, 70, '\0'}}}, false};
        case DET_PID:
            return {1, {{{0, 70, '\0'}}}, true};
        case DET_ECD:
        case DET_CCD:
            return {1, {{{0, 70, '\0'}}}, false};
        case DET_TCD:
            return {2, {{{0, 71, '\0'}, {1, 70, '\0'}}}, false};
        case DET_AAD:
            return {3, {{{0, kLangGasRowPressure, '1'}, {1, kLangGasRowPressure, '2'}, {2, kLangGasRowPressure, '3'}}},
                    false};
        default:
            return {0, {}, false};
    }
}

}  // namespace

// The position row appears only for a board-type tap or a multi-position valve. Then up to two gas
// rows follow: a flow channel is titled with the flow text, any other channel with the pressure
// text.
void MenuTapViewCollect(CMenu2* node, const CTap& tap) {
    ViewThermostatRow(node, tap);
    if (tap.GetVirtualType() == TAP_BOARD || tap.IsMultiPosValve()) {
        ViewPositionRow(node, tap);
    }
    for (uint8_t gasIndex = 0; gasIndex < 2; ++gasIndex) {
        if (const CGasChannel* channel = tap.GetGasChannel(gasIndex)) {
            const uint16_t text = channel->IsFlowChannel() ? kViewLangFlowTap : kLangGasRowPressure;
            MenuGasViewRow(node, GetLangString(text, 0), *channel);
        }
    }
}

void MenuClapanViewCollect(CMenu2* node, const CClapan& clapan) {
    ViewPositionRow(node, clapan);
    ViewGasRow(node, clapan, 0);
}

// Rows come in this order: thermostat, gases in table order, optional position, and the signal
// row, which is added for every detector. The two console lines mark the start and the end of the
// build.
void MenuDetectorViewCollect(CMenu2* node, const CDetector& detector) {
    platform::Con().Print("RUN MenuDetectorViewCollect\n");
    ViewThermostatRow(node, detector);
    const DetectorViewRows rows = DetectorViewRowsOf(detector.GetSubType());
    for (uint8_t i = 0; i < rows.count; ++i) {
        const DetectorViewGas& gas = rows.gases[i];
        if (const CGasChannel* channel = detector.GetGasChannel(gas.gasIndex)) {
            std::string title = GetLangString(gas.text, 0);
            if (gas.suffix != '\0') {
                title.push_back(gas.suffix);
            }
            MenuGasViewRow(node, title, *channel);
        }
    }
    if (rows.position) {
        ViewPositionRow(node, detector);
    }
    MakeMenuView(node, GetLangString(kViewLangSignal, 0), METHOD_SLOT_WORK, MenuElementNumber(detector),
                 kViewParamSignal);
    platform::Con().Print("FINISH MenuDetectorViewCollect\n");
}

void MenuVaporizerViewCollect(CMenu2* node, const CVaporizer& vaporizer) { ViewThermostatRow(node, vaporizer); }

void MenuSingleThermViewCollect(CMenu2* node, const CSingleTherm& singleTherm) {
    ViewThermostatRow(node, singleTherm);
    // Only single thermostats of subtypes 3 and 5 also get the gas row of index 0.
    if (singleTherm.GetSubType() == 3 || singleTherm.GetSubType() == 5) {
        ViewGasRow(node, singleTherm, 0);
    }
}

void MenuInjectorViewCollect(CMenu2* node, const CInjector& injector) {
    // Asked only after HasGasChannel: the lookup itself complains on the console about a missing kind.
    if (!injector.HasGasChannel(0)) {
        return;
    }
    const CGasChannel& carrier = *injector.GetGasChannel(0);
    const int32_t carrierNumber = MenuElementNumber(carrier);
    // Subtype 0 gets one carrier row: a flow pair for a flow channel, or the gas row otherwise.
    // Subtype 1 gets three carrier flow pairs, a second-gas row when index 1 exists, and a
    // column-flow view. Any other subtype gets no rows.
    if (injector.GetSubType() == 0) {
        if (carrier.IsFlowChannel()) {
            ViewRowOf(node, {kLangGasRowFlowByMode, 0, true, 663, 662}, carrierNumber);
        } else {
            MenuGasViewRow(node, GetLangString(kLangGasRowPressure, 0), carrier);
        }
        return;
    }
    if (injector.GetSubType() != 1) {
        return;
    }
    // The three rows share one language text and differ by entry 0, 1 and 2. All of them carry the
    // carrier's element number.
    static constexpr std::array<ViewTableRow, 3> kCapillaryRows = {{
        {kLangGasRowFlowByMode, 0, true, 663, 662},
        {kLangGasRowFlowByMode, 1, true, 664, 667},
        {kLangGasRowFlowByMode, 2, true, 665, 668},
    }};
    ViewRowsOf(node, kCapillaryRows, carrierNumber);
    if (injector.HasGasChannel(1)) {
        MenuGasViewRow(node, GetLangString(kViewLangInjectorSecondGas, 0), *injector.GetGasChannel(1));
    }
    MakeMenuView(node, GetLangString(kViewLangColumnFlow, 0), METHOD_SLOT_WORK, carrierNumber, kViewParamCarrierFlow);
}

void MenuGasIndicatorViewCollect(CMenu2* node, const CGasIndicator& indicator) {
    // Up to three gas indexes are tried and missing ones are skipped. The title gains a space and
    // the digit for index + 1, so index 2 ends in " 3". The indicator subtype shows only the
    // measured value; other subtypes get the full gas row.
    for (uint8_t gasIndex = 0; gasIndex < 3; ++gasIndex) {
        const CGasChannel* channel = indicator.GetGasChannel(gasIndex);
        if (channel == nullptr) {
            continue;
        }
        std::string title = MenuGasRowTitle(*channel, METHOD_SLOT_WORK);
        title.push_back(' ');
        title.push_back(static_cast<char>('1' + gasIndex));
        if (indicator.GetSubType() == CGasIndicator::kSubTypeIndicator) {
            MakeMenuView(node, title, METHOD_SLOT_WORK, MenuElementNumber(*channel), kParamGasMeasured);
        } else {
            MenuGasViewRow(node, title, *channel);
        }
    }
}

void MenuALSViewCollect(CMenu2* node, const CALS& device) {
    // An ALS that is not under method control gets no rows.
    if (!device.IsMethodControlled()) {
        return;
    }
    static constexpr std::array<ViewTableRow, 2> kRows = {{
        {262, 0, false, 0, 1017},
        {255, 0, true, 1010, 1018},
    }};
    ViewRowsOf(node, kRows, MenuElementNumber(device));
}

void MenuAVSViewCollect(CMenu2* node, const CAVS& device) {
    static constexpr std::array<ViewTableRow, 3> kRows = {{
        {255, 0, true, 1010, 1018},
        {273, 0, true, 1043, 1047},
        {274, 0, true, 1044, 1048},
    }};
    // Only the second modification reports its two pressures.
    static constexpr std::array<ViewTableRow, 2> kPressureRows = {{
        {355, 0, true, 1049, 1051},
        {354, 0, true, 1050, 1052},
    }};
    ViewRowsOf(node, kRows, MenuElementNumber(device));
    // Modification 2 gets five rows; any other modification gets the first three.
    if (device.GetModification() == 2) {
        ViewRowsOf(node, kPressureRows, MenuElementNumber(device));
    }
}

void MenuAGSViewCollect(CMenu2* node, const CAGS& device) {
    static constexpr std::array<ViewTableRow, 2> kRows = {{
        {255, 0, true, 1010, 1018},
        {274, 0, true, 1044, 1048},
    }};
    ViewRowsOf(node, kRows, MenuElementNumber(device));
}

void MenuConditionerViewCollect(CMenu2* node, const CConditioner& device) {
    // The conditioner gets one single view row, bound to its own element number.
    ViewRowOf(node, {269, 0, false, 0, 1032}, MenuElementNumber(device));
}

// Only gas index 0 is shown; without that channel the node stays empty.
void MenuManualExtDevViewCollect(CMenu2* node, const CManualExtDev& device) { ViewGasRow(node, device, 0); }
