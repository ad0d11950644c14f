// The method rows of taps, injectors, detectors, valves, thermostats, channels and accessories, as tables.
#include "ui/MenuMethodCollect.h"

#include <algorithm>
#include <span>
#include <string>

#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/ManualExtDev.h"
#include "instrument/Panel.h"
#include "model/Clapan.h"
#include "model/GasIndicator.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "regulation/Detector.h"
#include "regulation/GasChannel.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "ui/MenuCollectRows.h"
#include "ui/MenuElementRows.h"

// Named rather than anonymous: the unity build joins this file with others.
namespace menu_method_collect {

// Parameter codes of the method rows.
constexpr int32_t kCodeSwitch = 134;
constexpr int32_t kCodeSwitchingsCount = 165;
constexpr int32_t kCodePrelaunch = 191;
constexpr int32_t kCodeDivision = 261;
constexpr int32_t kCodeCountIsoBar = 466;
constexpr int32_t kCodeIsoBar = 469;
constexpr int32_t kCodeIsoPress = 490;
constexpr int32_t kCodeIsoSpeed = 491;
constexpr int32_t kCodeIsoFlow = 492;
constexpr int32_t kCodeCountIsoTherm = 504;
constexpr int32_t kCodeIsoTherm = 505;

// Language texts of the method rows.
constexpr uint16_t kTextTemperature = 4;
constexpr uint16_t kTextSwitchingsCount = 13;
constexpr uint16_t kTextSwitching = 14;
constexpr uint16_t kTextIsoThermValue = 15;
constexpr uint16_t kTextPointTime = 16;
constexpr uint16_t kTextProgramSteps = 52;
constexpr uint16_t kTextSwitchingTail = 66;
constexpr uint16_t kTextProgramPoints = 129;
constexpr uint16_t kTextSecondCarrier = 130;
constexpr uint16_t kTextSecondProgramValue = 132;
constexpr uint16_t kTextPrelaunch = 202;
constexpr uint16_t kTextDivision = 203;
constexpr uint16_t kTextPosition = 205;
constexpr uint16_t kTextPointRate = 356;
constexpr uint16_t kTextFlowModes = 358;
constexpr uint16_t kTextPressureCount = 364;
constexpr uint16_t kTextModeCounts = 368;
constexpr uint16_t kTextPressureValue = 369;
constexpr uint16_t kTextModeValues = 373;
constexpr uint16_t kTextValveWay = 525;

// A programme shows at most this many points however many it holds.
constexpr uint16_t kMaxProgramPoints = 10;

std::string PointText(std::string base, int point) {
    base.append(" ");
    base.append(std::to_string(point));
    return base;
}

// The titles of a programme's rows: the value row's text (numbered or not) and a mark that follows each
// base text before the numbers.
struct ProgramTitles {
    std::string value;
    bool numbered = true;
    std::string mark;
};

// Per point p of `count` (cut to 10): its value, its time and, before the last point, the rate to the next
// one; the sub-index runs over the whole programme: 3(p-1), 3(p-1)+1, 3(p-1)+2.
void AddProgramRows(MenuRowSink& sink, const CElement& bound, int32_t code, uint16_t count,
                    const ProgramTitles& titles, uint8_t signedValues = 0) {
    const int points = std::min(count, kMaxProgramPoints);
    int32_t sub = 0;
    for (int p = 1; p <= points; ++p) {
        std::string value = titles.value;
        value.append(titles.mark);
        if (titles.numbered) {
            value = PointText(value, p);
        }
        sink.Indexed(value, bound, code, sub++, signedValues);
        std::string time = MenuRowText(kTextPointTime);
        time.append(titles.mark);
        sink.Indexed(PointText(time, p), bound, code, sub++);
        if (p < points) {
            std::string rate = MenuRowText(kTextPointRate);
            rate.append(titles.mark);
            rate = PointText(rate, p);
            rate.append("/");
            rate.append(std::to_string(p + 1));
            sink.Indexed(rate, bound, code, sub++);
        }
    }
}

// Per switching: its time and its position; a serial multi-position valve also has the way between them.
// The time has the highest sub-index of the switching, the position the lowest.
void AddSwitchingRows(MenuRowSink& sink, const CSwitcher& switcher, const CElement& bound, bool withWay) {
    const uint16_t count = switcher.GetSwitchingsCount(CPanel::GetPanelSlotOfClass(static_cast<uint32_t>(sink.Class())));
    const int32_t stride = withWay ? 3 : 2;
    for (int i = 1; i <= count; ++i) {
        if (!sink.Room()) {
            break;  // a switching programme may hold far more steps than a node can show
        }
        const int32_t k = stride * (i - 1);
        std::string time = MenuRowText(kTextSwitching);
        time.append(std::to_string(i));
        time.append(MenuRowText(kTextSwitchingTail));
        sink.Indexed(time, bound, kCodeSwitch, k + stride - 1);
        if (withWay) {
            sink.IndexedChoice(PointText(MenuRowText(kTextValveWay), i), bound, kCodeSwitch, k + 1);
        }
        sink.IndexedChoice(MenuRowText(kTextPosition), bound, kCodeSwitch, k);
    }
}

// The gas programme's value row of an element with its own gas channel: a flow channel's value goes
// through the element, whose access passes it on to its gas index 0; a pressure channel's is bound directly.
void AddOwnerGasRow(MenuRowSink& sink, const CElement& owner, const CRegulatorOwner& regulators) {
    CGasChannel* gas = regulators.GetGasChannel(0);
    if (gas == nullptr) {
        return;
    }
    const CElement& bound = gas->IsFlow() ? owner : static_cast<const CElement&>(*gas);
    sink.Value(MenuGasRowTitle(*gas, METHOD_SLOT_CURR), bound, kCodeIsoBar);
}

// The thermostat's step count and temperature programme.
void AddThermProgramRows(MenuRowSink& sink, CThermostat& thermostat, uint8_t signedValues) {
    sink.Value(MenuRowText(kTextProgramSteps), thermostat, kCodeCountIsoTherm);
    const uint8_t slot = CPanel::GetPanelSlotOfClass(static_cast<uint32_t>(sink.Class()));
    AddProgramRows(sink, thermostat, kCodeIsoTherm, thermostat.GetIsoThermsCount(slot),
                   {MenuRowText(kTextIsoThermValue), true, ""}, signedValues);
}

uint8_t PanelSlot(const MenuRowSink& sink) {
    return CPanel::GetPanelSlotOfClass(static_cast<uint32_t>(sink.Class()));
}

// The detector's gas rows: gas index, text and what follows the text.
struct DetectorGasRow {
    uint8_t gas;
    uint16_t title;
    const char* suffix;
};

constexpr DetectorGasRow kFlameGasRows[] = {
    {0, 70, ""},
    {2, 69, ""},
    {1, 68, ""},
};
constexpr DetectorGasRow kFirstGasRow[] = {
    {0, 70, ""},
};
constexpr DetectorGasRow kTcdGasRows[] = {
    {0, 71, ""},
    {1, 70, ""},
};
constexpr DetectorGasRow kAadGasRows[] = {
    {0, 354, "1"},
    {1, 354, "2"},
    {2, 354, "3"},
};

struct DetectorMethodRows {
    uint16_t subtype;
    std::span<const DetectorGasRow> gasRows;
    bool switchings;  // the switching count and programme follow the gas rows
};

// Subtypes not listed have no gas rows.
constexpr DetectorMethodRows kDetectorMethodTable[] = {
    {DET_FID, kFlameGasRows, false},
    {DET_NPD, kFlameGasRows, false},
    {DET_FPD, kFlameGasRows, false},
    {DET_PID, kFirstGasRow, true},
    {DET_ECD, kFirstGasRow, false},
    {DET_CCD, kFirstGasRow, false},
    {DET_TCD, kTcdGasRows, false},
    {DET_AAD, kAadGasRows, false},
};

// An accessory's method value rows: text and code, all bound to the device.
struct ExtMethodRow {
    uint16_t title;
    int32_t code;
};

constexpr ExtMethodRow kAlsMethodRows[] = {
    {247, 1002},  // "FirstVial~"
    {248, 1003},  // "LastVial~"
    {249, 1004},  // "InputProbeVolume~"
    {250, 1005},  // "FillSpeed~"
    {251, 1006},  // "InputSpeed~"
    {252, 1007},  // "RinseTime~"
    {253, 1008},  // "InjectionTime~"
    {254, 1009},  // "PumpingCount~"
    {255, 1010},  // "InjectionsCount~"
    {256, 1011},  // "TopAirVolume~"
    {257, 1012},  // "SolventVolume~"
    {258, 1013},  // "MiddleAirVolume~"
    {259, 1014},  // "BottomAirVolume~"
    {260, 1015},  // "CountInRinse~"
    {261, 1016},  // "RinseLinerVolume~"
};
constexpr ExtMethodRow kAvsMethodRows[] = {
    {255, 1010},  // "InjectionsCount~"
    {273, 1043},  // "ProbeTemp~"
    {274, 1044},  // "TapTemp~"
    {275, 89},    // "BlowingTime~"
    {276, 1046},  // "SamplingTime~"
};
// Only a headspace sampler of modification 2 has its two pressures.
constexpr uint8_t kAvsPressureModification = 2;
constexpr ExtMethodRow kAvsPressureRows[] = {
    {355, 1049},  // "PressureA~"
    {354, 1050},  // "PressureB~"
};
constexpr ExtMethodRow kAgsMethodRows[] = {
    {255, 1010},  // "InjectionsCount~"
    {274, 1044},  // "TapTemp~"
    {284, 203},   // "AnalysisTime~"
    {276, 1046},  // "SamplingTime~"
};

void AddExtRows(MenuRowSink& sink, const CElement& device, std::span<const ExtMethodRow> rows) {
    for (const ExtMethodRow& row : rows) {
        sink.Value(MenuRowText(row.title), device, row.code);
    }
}

}  // namespace menu_method_collect

void MenuTapMethodCollect(CMenu2* node, uint8_t slot, CTap& tap, CPanel& panel) {
    using namespace menu_method_collect;
    MenuRowSink sink(node, panel, slot);
    if (CThermostat* thermostat = tap.GetThermostat()) {
        sink.Value(MenuRowText(kTextTemperature), *thermostat, kCodeIsoTherm);
    }
    for (uint8_t gasIndex : {0, 1}) {
        if (CGasChannel* gas = tap.GetGasChannel(gasIndex)) {
            sink.GasView(MenuGasRowTitle(*gas, METHOD_SLOT_CURR), *gas);
        }
    }
    // A virtual tap is switched by whoever made it: it has no switching programme of its own here.
    if (tap.GetVirtualType() != TAP_BOARD && !tap.IsMultiPosValve()) {
        return;
    }
    if (tap.HasPrelaunch()) {
        sink.Choice(MenuRowText(kTextPrelaunch), tap, kCodePrelaunch);
    }
    sink.Value(MenuRowText(kTextSwitchingsCount), tap, kCodeSwitchingsCount);
    AddSwitchingRows(sink, tap, tap, tap.GetVirtualType() == TAP_MPV_SERIAL);
}

void MenuInjectorMethodCollect(CMenu2* node, uint8_t slot, CInjector& injector, CPanel& panel) {
    using namespace menu_method_collect;
    MenuRowSink sink(node, panel, slot);
    const bool capillary = injector.GetColumnType() == CInjector::kSubTypeCapillary;
    const uint8_t panelSlot = PanelSlot(sink);
    if (injector.HasGasChannel(INJ_GAS_CARRIER)) {
        CGasChannel& carrier = *injector.GetGasChannel(INJ_GAS_CARRIER);
        const uint8_t mode = carrier.GetMode(METHOD_SLOT_CURR);
        const bool flow = carrier.IsFlow();
        std::string count = MenuRowText(kTextProgramPoints);
        count.append(" ");
        count.append(capillary ? MenuRowText(kTextModeCounts, mode)
                               : (flow ? MenuRowText(kTextModeCounts) : MenuRowText(kTextPressureCount)));
        sink.Value(count, carrier, kCodeCountIsoBar);
        int32_t code = !capillary && !flow ? kCodeIsoBar : kCodeIsoPress;
        if (mode == 1) {
            code = kCodeIsoSpeed;
        } else if (mode == 2) {
            code = kCodeIsoFlow;
        }
        const std::string value = capillary ? MenuRowText(kTextModeValues, mode)
                                            : (flow ? MenuRowText(kTextModeValues) : MenuRowText(kTextPressureValue));
        AddProgramRows(sink, carrier, code, carrier.GetProgramPointCount(panelSlot), {value, true, ""});
    }
    if (injector.HasGasChannel(INJ_GAS_SECOND)) {
        CGasChannel& second = *injector.GetGasChannel(INJ_GAS_SECOND);
        std::string count = MenuRowText(kTextProgramPoints);
        count.append(" ");
        count.append(MenuRowText(kTextSecondCarrier));
        sink.Value(count, second, kCodeCountIsoBar);
        const ProgramTitles titles = capillary ? ProgramTitles{MenuRowText(kTextSecondProgramValue), true, ""}
                                               : ProgramTitles{MenuRowText(kTextPressureValue), true, "2"};
        AddProgramRows(sink, second, kCodeIsoBar, second.GetProgramPointCount(panelSlot), titles);
        if (capillary) {
            sink.Value(MenuRowText(kTextDivision), injector, kCodeDivision);
        }
    }
}

void MenuDetectorMethodCollect(CMenu2* node, uint8_t slot, CDetector& detector, CPanel& panel) {
    using namespace menu_method_collect;
    MenuRowSink sink(node, panel, slot);
    if (CThermostat* thermostat = detector.GetThermostat()) {
        sink.Value(MenuRowText(kTextTemperature), *thermostat, kCodeIsoTherm);
    }
    const auto found = std::find_if(std::begin(kDetectorMethodTable), std::end(kDetectorMethodTable),
                                    [&](const DetectorMethodRows& rows) { return rows.subtype == detector.GetSubType(); });
    if (found == std::end(kDetectorMethodTable)) {
        return;
    }
    for (const DetectorGasRow& row : found->gasRows) {
        if (CGasChannel* gas = detector.GetGasChannel(row.gas)) {
            std::string title = MenuRowText(row.title);
            title.append(row.suffix);
            sink.Value(title, *gas, kCodeIsoBar);
        }
    }
    if (found->switchings) {
        sink.Value(MenuRowText(kTextSwitchingsCount), detector, kCodeSwitchingsCount);
        if (const auto* switcher = dynamic_cast<const CSwitcher*>(&detector)) {
            AddSwitchingRows(sink, *switcher, detector, false);
        }
    }
}

void MenuClapanMethodCollect(CMenu2* node, uint8_t slot, CClapan& clapan, CPanel& panel) {
    using namespace menu_method_collect;
    MenuRowSink sink(node, panel, slot);
    sink.Choice(MenuRowText(kTextPrelaunch), clapan, kCodePrelaunch);
    sink.Value(MenuRowText(kTextSwitchingsCount), clapan, kCodeSwitchingsCount);
    AddSwitchingRows(sink, clapan, clapan, false);
    AddOwnerGasRow(sink, clapan, clapan);
}

void MenuSingleThermMethodCollect(CMenu2* node, uint8_t slot, CSingleTherm& singleTherm, CPanel& panel) {
    using namespace menu_method_collect;
    MenuRowSink sink(node, panel, slot);
    if (CThermostat* thermostat = singleTherm.GetThermostat()) {
        AddThermProgramRows(sink, *thermostat, 1);
    }
    if (singleTherm.GetSubType() == 3 || singleTherm.GetSubType() == 5) {
        AddOwnerGasRow(sink, singleTherm, singleTherm);
    }
}

void MenuGasIndicatorMethodCollect(CMenu2* node, uint8_t slot, CGasIndicator& indicator, CPanel& panel) {
    using namespace menu_method_collect;
    MenuRowSink sink(node, panel, slot);
    CGasChannel* gas = indicator.GetGasChannel(0);
    if (gas == nullptr) {
        return;
    }
    sink.Value(MenuRowText(kTextProgramPoints), *gas, kCodeCountIsoBar);
    const ProgramTitles titles = gas->IsFlow()
                                     ? ProgramTitles{MenuRowText(kTextFlowModes, gas->GetMode(METHOD_SLOT_CURR)), false, ""}
                                     : ProgramTitles{MenuRowText(kTextPressureValue), true, ""};
    AddProgramRows(sink, *gas, kCodeIsoBar, gas->GetProgramPointCount(PanelSlot(sink)), titles);
}

void MenuVaporizerMethodCollect(CMenu2* node, uint8_t slot, CVaporizer& vaporizer, CPanel& panel) {
    using namespace menu_method_collect;
    MenuRowSink sink(node, panel, slot);
    if (CThermostat* thermostat = vaporizer.GetThermostat()) {
        AddThermProgramRows(sink, *thermostat, 0);
    }
}

void MenuALSMethodCollect(CMenu2* node, uint8_t slot, CALS& sampler, CPanel& panel) {
    using namespace menu_method_collect;
    MenuRowSink sink(node, panel, slot);
    if (sampler.IsMethodControlled()) {
        AddExtRows(sink, sampler, kAlsMethodRows);
    }
}

void MenuAVSMethodCollect(CMenu2* node, uint8_t slot, CAVS& sampler, CPanel& panel) {
    using namespace menu_method_collect;
    MenuRowSink sink(node, panel, slot);
    AddExtRows(sink, sampler, kAvsMethodRows);
    if (sampler.GetModification() == kAvsPressureModification) {
        AddExtRows(sink, sampler, kAvsPressureRows);
    }
}

void MenuAGSMethodCollect(CMenu2* node, uint8_t slot, CAGS& sampler, CPanel& panel) {
    using namespace menu_method_collect;
    MenuRowSink sink(node, panel, slot);
    AddExtRows(sink, sampler, kAgsMethodRows);
}

void MenuManualExtDevMethodCollect(CMenu2* node, uint8_t slot, CManualExtDev& device, CPanel& panel) {
    using namespace menu_method_collect;
    MenuRowSink sink(node, panel, slot);
    AddOwnerGasRow(sink, device, device);
}
