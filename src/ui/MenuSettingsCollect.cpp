// The settings rows of every element kind, as tables of rows with their conditions.
#include "ui/MenuSettingsCollect.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "accessories/ExtDev.h"
#include "instrument/Panel.h"
#include "model/Clapan.h"
#include "model/Door.h"
#include "model/GasIndicator.h"
#include "model/Injector.h"
#include "model/RegulatorOwner.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "regulation/Detector.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "ui/MenuCollectRows.h"
#include "ui/MenuElementRows.h"
#include "ui/MenuFactories.h"

// Named rather than anonymous: the unity build joins this file with others.
namespace menu_settings_collect {

// How `AddSetRows` hands a row to the sink: Value goes to `sink.Value`, Choice to `sink.Choice`,
// and Command to `sink.Command`, which gets the built text twice.
enum class SetForm : uint8_t { Value, Choice, Command };
// What a row binds: the element of the node, its thermostat or the gas channel of gas index 0-2.
enum class SetOn : uint8_t { Self, Therm, Gas0, Gas1, Gas2 };
// The entry of the title's text: 0, or the bound gas channel's working mode.
enum class SetEntry : uint8_t { First, WorkMode };

// What the rows' conditions read: the element, what it owns, the boards present and its "UseOldGasBoard=".
template <typename E>
struct SetCtx {
    // The element whose rows are being built. Self-bound rows bind to it, and most conditions read
    // its getters.
    E& self;
    // Null when the element has no thermostat or its builder passes none. Every Therm-bound row is
    // then dropped, and ColumnHeater and ColumnOven test it before use.
    CThermostat* therm;
    // Indexed by gas index 0-2. The brace initialiser in `MakeCtx` starts all three as null, and
    // they stay null unless an owner is given or the builder fills them itself.
    std::array<CGasChannel*, 3> gas;
    // Read from the panel status each time a context is made, so a gas module that appears or
    // disappears changes the rows on the next rebuild.
    bool gm;
    bool fr;
    // The element's old-gas-board value reduced to a bool. It only matters in FrRegulates and
    // GmRegulates, and only when both `gm` and `fr` are set.
    bool old;
};

// One row: form, title (for a gas channel the one of a flow channel, `pressureTitle` that of a pressure
// channel unless 0), what follows the title, code, binding and condition (none: always). A row whose
// binding is missing is left out.
template <typename E>
struct SetRow {
    SetForm form;
    // Text entry used for flow channels and for every non-gas row. It is replaced by
    // `pressureTitle` only under the test in `AddSetRows`.
    uint16_t title;
    uint16_t pressureTitle;
    // Appended verbatim after the title text. It is how rows sharing a title, such as the two tap
    // rows with 118, are told apart.
    const char* suffix;
    // Passed unchanged to the sink together with the bound element.
    int32_t code;
    SetOn on;
    // A plain function pointer. Captureless lambdas in the tables convert to it, and null means
    // the row has no condition.
    bool (*when)(const SetCtx<E>&);
    // Defaulted so most table entries can omit it. Only the injector's work-mode rows set it.
    SetEntry entry = SetEntry::First;
};

// Builds the context a table's conditions read. A null `owner` leaves every gas slot null, so all
// Gas0-2 rows and all HasGas0/HasGas1 conditions drop out, as they do for the vaporizer and the
// door.
template <typename E>
SetCtx<E> MakeCtx(E& self, CPanel& panel, CThermostat* therm, const CRegulatorOwner* owner, uint8_t old) {
    SetCtx<E> ctx{self,
                  therm,
                  {},
                  panel.Status().IsGasModulePresent() != 0,
                  panel.Status().IsFuncRegulatorPresent() != 0,
                  old != 0};
    if (owner != nullptr) {
        // Stores whatever the owner answers for each index 0-2. A null answer is kept and later
        // drops the rows bound to that slot.
        for (uint8_t k = 0; k < ctx.gas.size(); ++k) {
            ctx.gas[k] = owner->GetGasChannel(k);
        }
    }
    return ctx;
}

// Rows come out in table order. For each row the condition is checked first, then the binding is
// resolved, then the title, entry and suffix are joined, and the row is passed to the sink by its
// form.
template <typename E>
void AddSetRows(MenuRowSink& sink, const SetCtx<E>& ctx, std::span<const SetRow<E>> rows) {
    for (const SetRow<E>& row : rows) {
        // The condition runs before the binding is resolved, so a condition must not assume that
        // the thermostat or gas channel it does not itself test is present.
        if (row.when != nullptr && !row.when(ctx)) {
            continue;
        }
        // Self is the default. Only Therm and Gas rows replace it, and `gas` stays null for them
        // so the pressure-title and work-mode tests below ignore non-gas rows.
        const CElement* bound = &ctx.self;
        CGasChannel* gas = nullptr;
        switch (row.on) {
            case SetOn::Self:
                break;
            case SetOn::Therm:
                bound = ctx.therm;
                break;
            case SetOn::Gas0:
            case SetOn::Gas1:
            case SetOn::Gas2:
                // Relies on Gas0, Gas1 and Gas2 being consecutive in `SetOn`. For example, Gas2
                // minus Gas0 gives slot 2.
                gas = ctx.gas[static_cast<size_t>(row.on) - static_cast<size_t>(SetOn::Gas0)];
                bound = gas;
                break;
        }
        // A missing thermostat or gas channel drops its row silently rather than binding the sink
        // to null.
        if (bound == nullptr) {
            continue;
        }
        // For a tap's row {V, 360, 359} bound to a gas channel, a channel whose IsFlow is false
        // gets 359 and a flow channel gets 360. Rows with `pressureTitle` 0 always use `title`.
        const uint16_t title = gas != nullptr && row.pressureTitle != 0 && !gas->IsFlow() ? row.pressureTitle : row.title;
        // Only a gas-bound WorkMode row reads the channel's working-mode slot. A Self-bound
        // WorkMode row would still get entry 0.
        const uint16_t entry = gas != nullptr && row.entry == SetEntry::WorkMode ? gas->GetMode(METHOD_SLOT_WORK) : 0;
        std::string text = MenuRowText(title, entry);
        text.append(row.suffix);
        switch (row.form) {
            case SetForm::Value:
                sink.Value(text, *bound, row.code);
                break;
            case SetForm::Choice:
                sink.Choice(text, *bound, row.code);
                break;
            case SetForm::Command:
                sink.Command(text, text, *bound, row.code);
                break;
        }
    }
}

// Single-letter aliases that keep the table lines short; Command is spelled out where it is used.
constexpr SetForm V = SetForm::Value;
constexpr SetForm C = SetForm::Choice;

template <typename E>
bool Gm(const SetCtx<E>& c) {
    return c.gm;
}
// Used on Self-bound rows, which would otherwise show even when the gas channel they concern is
// absent.
template <typename E>
bool HasGas0(const SetCtx<E>& c) {
    return c.gas[0] != nullptr;
}
template <typename E>
bool HasGas1(const SetCtx<E>& c) {
    return c.gas[1] != nullptr;
}
// The functional regulator drives the element unless the gas module takes it (old gas board).
template <typename E>
bool FrRegulates(const SetCtx<E>& c) {
    // With both boards present, `old` picks exactly one of FrRegulates and GmRegulates. For fr=1,
    // gm=1: old=0 gives Fr true and Gm false, and old=1 gives Fr false and Gm true. With only one
    // board, that board's test holds, and with neither, both are false.
    return c.fr && (!c.gm || !c.old);
}
template <typename E>
bool GmRegulates(const SetCtx<E>& c) {
    return c.gm && (!c.fr || c.old);
}

using TapCtx = SetCtx<CTap>;
// The gas rows repeat for slots 0 and 1, and each pair falls back to its pressure title on a
// pressure channel. MaxTemp disappears for a tap without a thermostat.
const SetRow<CTap> kTapSettingsRows[] = {
    {C, 3, 0, "", 122, SetOn::Self, nullptr},    // "Channel="
    {C, 33, 0, "", 123, SetOn::Self, nullptr},   // "Thermostat="
    {C, 12, 0, "", 166, SetOn::Self, [](const TapCtx& c) { return c.self.GetVirtualType() != TAP_VIRTUAL; }},
    {C, 118, 0, " 1", 139, SetOn::Self, Gm<CTap>},  // "RegulatorFirst="
    {C, 118, 0, " 2", 140, SetOn::Self, Gm<CTap>},  // "RegulatorSecond="
    {V, 81, 0, "", 503, SetOn::Therm, nullptr},  // "MaxTemp="
    {C, 116, 0, " 1", 137, SetOn::Self, [](const TapCtx& c) { return c.self.HasRegulator(0); }},
    {C, 116, 0, " 2", 181, SetOn::Self, [](const TapCtx& c) { return c.self.HasRegulator(1); }},
    {V, 360, 359, "", 457, SetOn::Gas0, nullptr},  // "CoolingGas="
    {V, 505, 504, "", 460, SetOn::Gas0, nullptr},  // "BurningGas="
    {V, 360, 359, "", 457, SetOn::Gas1, nullptr},
    {V, 505, 504, "", 460, SetOn::Gas1, nullptr},
    {C, 503, 0, "", 194, SetOn::Self, nullptr},  // "NotRetToStartPos="
    {SetForm::Command, 419, 0, "", 367, SetOn::Self,
     [](const TapCtx& c) { return c.self.GetVirtualType() == TAP_MPV_FRAMED; }},  // "NewID="
};

using VapCtx = SetCtx<CVaporizer>;
// The vaporizer is made with no owner, so only Self and Therm rows can appear here.
const SetRow<CVaporizer> kVaporizerSettingsRows[] = {
    {C, 3, 0, "", 122, SetOn::Self, nullptr},
    {V, 81, 0, "", 503, SetOn::Therm, nullptr},
    {C, 174, 0, "", 618, SetOn::Therm, nullptr},  // "ThermHeatingType="
};

using InjCtx = SetCtx<CInjector>;
// Compares the injector's column type with the capillary subtype. Every other column type takes
// the packed rows.
bool Capillary(const InjCtx& c) { return c.self.GetColumnType() == CInjector::kSubTypeCapillary; }
bool CapillaryWithCarrier(const InjCtx& c) { return Capillary(c) && c.gas[0] != nullptr; }
// PackedWithCarrier and CapillaryWithCarrier never both hold, so an injector with gas slot 0 gets
// one carrier block or the other, never both.
bool PackedWithCarrier(const InjCtx& c) { return !Capillary(c) && c.gas[0] != nullptr; }
// The in-port's first regulator controls flow on its channel 0 (and on no other channel).
bool InPortFlow(const InjCtx& c, bool single) {
    const CRegulator* regulator = c.self.GetInPortRegulator(0);
    return regulator != nullptr && regulator->GetChannelCount() > 0 && (!single || regulator->GetChannelCount() == 1) &&
           regulator->IsFlowChannel(0) != 0;
}
// The injector context has no thermostat, so no row here binds Therm. The gas slots are filled by
// `MenuInjectorSettingsCollect` itself.
const SetRow<CInjector> kInjectorSettingsRows[] = {
    {C, 3, 0, "", 122, SetOn::Self, nullptr},
    {C, 72, 0, "", 264, SetOn::Self, nullptr},  // "ColumnType="
    {C, 80, 0, "", 160, SetOn::Self, FrRegulates<CInjector>},  // "Regulator="
    {C, 193, 0, "", 139, SetOn::Self, GmRegulates<CInjector>},
    {C, 194, 0, "", 140, SetOn::Self,
     [](const InjCtx& c) { return GmRegulates(c) && Capillary(c) && InPortFlow(c, true); }},
    {C, 198, 0, "", 260, SetOn::Self,
     [](const InjCtx& c) { return GmRegulates(c) && Capillary(c) && InPortFlow(c, false); }},  // "InputPressure="
    {C, 116, 0, "", 137, SetOn::Self, [](const InjCtx& c) { return c.self.HasInPortRegulator(0); }},
    {C, 557, 0, "", 269, SetOn::Self,
     [](const InjCtx& c) { return c.self.HasInPortRegulator(0) && c.self.GetGasType() == 3; }},  // "Compensation="
    {V, 360, 359, "", 457, SetOn::Gas0, PackedWithCarrier},
    {V, 482, 570, "", 474, SetOn::Gas0, PackedWithCarrier},  // "EconomyGas="
    {V, 505, 504, "", 460, SetOn::Gas0, PackedWithCarrier},
    {C, 98, 0, "", 472, SetOn::Gas0, CapillaryWithCarrier},    // "Mode~"
    {V, 99, 0, "", 254, SetOn::Self, CapillaryWithCarrier},    // "ColumnLength="
    {V, 100, 0, "", 255, SetOn::Self, CapillaryWithCarrier},   // "ColumnDiametr="
    {C, 101, 0, "", 265, SetOn::Self, CapillaryWithCarrier},   // "LeaklessControl="
    {V, 102, 0, "", 266, SetOn::Self, CapillaryWithCarrier},   // "LeaklessValue="
    {C, 206, 0, "", 262, SetOn::Self, CapillaryWithCarrier},   // "ColumnOut="
    {V, 211, 0, "", 263, SetOn::Self,
     [](const InjCtx& c) {
         // Shows only for column-out values 2 and 3. Any other value hides the row.
         return CapillaryWithCarrier(c) && (c.self.GetColumnOut() == 2 || c.self.GetColumnOut() == 3);
     }},  // "PressureInOut="
    {V, 363, 0, "", 457, SetOn::Gas0, CapillaryWithCarrier, SetEntry::WorkMode},
    {V, 485, 0, "", 474, SetOn::Gas0, CapillaryWithCarrier, SetEntry::WorkMode},
    {V, 103, 0, "", 457, SetOn::Gas1, Capillary},
    {C, 487, 0, "", 175, SetOn::Self, [](const InjCtx& c) { return Capillary(c) && c.gm && c.fr; }},  // "UseOldGasBoard="
};

using DetCtx = SetCtx<CDetector>;
using DetRows = std::span<const SetRow<CDetector>>;
// Shown for every detector, including subtypes missing from the settings table.
const SetRow<CDetector> kDetectorHeadRows[] = {
    {C, 3, 0, "", 122, SetOn::Self, nullptr},
    {C, 33, 0, "", 123, SetOn::Self, nullptr},
};
// Regulator rows by subtype.
const SetRow<CDetector> kDetectorFlameRegulatorRows[] = {
    {C, 80, 0, "", 160, SetOn::Self, FrRegulates<CDetector>},
    {C, 197, 0, "", 139, SetOn::Self, GmRegulates<CDetector>},
    {C, 195, 0, "", 141, SetOn::Self, GmRegulates<CDetector>},  // "RegulatorThird="
    {C, 196, 0, "", 140, SetOn::Self, GmRegulates<CDetector>},
};
// Shared by PID, ECD and CCD, which show one regulator row only when the gas module is present.
const SetRow<CDetector> kDetectorOneRegulatorRows[] = {
    {C, 80, 0, "", 139, SetOn::Self, Gm<CDetector>},
};
const SetRow<CDetector> kDetectorTcdRegulatorRows[] = {
    {C, 80, 0, "", 139, SetOn::Self, Gm<CDetector>},
    {C, 197, 0, "", 140, SetOn::Self, Gm<CDetector>},
};
// Unlike the tap rows, these suffixes have no leading space, so the digit follows the title text
// directly.
const SetRow<CDetector> kDetectorAadRegulatorRows[] = {
    {C, 118, 0, "1", 139, SetOn::Self, Gm<CDetector>},
    {C, 118, 0, "2", 140, SetOn::Self, Gm<CDetector>},
    {C, 118, 0, "3", 141, SetOn::Self, Gm<CDetector>},
};
// Placed between the regulator rows and the subtype's own rows for every detector. MaxTemp drops
// for a detector without a thermostat.
const SetRow<CDetector> kDetectorMiddleRows[] = {
    {C, 138, 0, "", 135, SetOn::Self, nullptr},  // "Frequency="
    {V, 81, 0, "", 503, SetOn::Therm, nullptr},
};
// Settings rows by subtype.
const SetRow<CDetector> kDetectorFidRows[] = {
    {C, 82, 0, "", 137, SetOn::Self, HasGas0<CDetector>},  // "GasType="
    {V, 83, 0, "", 124, SetOn::Self, nullptr},             // "BurningLevel="
    {V, 84, 0, "", 125, SetOn::Self, HasGas1<CDetector>},  // "HydrogenInc="
    {V, 95, 0, "", 457, SetOn::Gas1, nullptr},
    {V, 97, 0, "", 460, SetOn::Gas1, nullptr},
    {V, 94, 0, "", 457, SetOn::Gas2, nullptr},
    {V, 96, 0, "", 460, SetOn::Gas2, nullptr},
    {V, 428, 0, "", 457, SetOn::Gas0, nullptr},
    {C, 216, 0, "", 146, SetOn::Self, nullptr},  // "Candle="
    {C, 413, 0, "", 154, SetOn::Self, nullptr},  // "FlameControl="
};
// FPD lists these first and then reuses the whole FID table as its second group.
const SetRow<CDetector> kDetectorFpdRows[] = {
    {C, 90, 0, "", 126, SetOn::Self, nullptr},  // "SupplyFEY="
    {V, 91, 0, "", 127, SetOn::Self, nullptr},  // "ZeroBackground="
};
const SetRow<CDetector> kDetectorPidRows[] = {
    {C, 82, 0, "", 137, SetOn::Self, HasGas0<CDetector>},
    // The detector passes the value on to its gas index 0.
    {V, 110, 0, "", 457, SetOn::Self, HasGas0<CDetector>},
    {C, 12, 0, "", 166, SetOn::Self, nullptr},  // "StartPosition="
};
// The Gas0-bound row needs no condition: a null slot already drops it.
const SetRow<CDetector> kDetectorEcdRows[] = {
    {C, 82, 0, "", 137, SetOn::Self, HasGas0<CDetector>},
    {V, 114, 0, "", 133, SetOn::Self, nullptr},  // "Current="
    {V, 110, 0, "", 457, SetOn::Gas0, nullptr},
};
const SetRow<CDetector> kDetectorTcdRows[] = {
    {C, 104, 0, "", 137, SetOn::Self, HasGas0<CDetector>},
    {C, 82, 0, "", 181, SetOn::Self, HasGas1<CDetector>},  // "GasTypeSecond="
    {C, 105, 0, "", 128, SetOn::Self, nullptr},            // "Power="
    {V, 106, 0, "", 129, SetOn::Self, nullptr},            // "Offset="
    {C, 107, 0, "", 130, SetOn::Self, nullptr},            // "Spiral="
    {C, 108, 0, "", 131, SetOn::Self, nullptr},            // "Inversion="
    {V, 109, 0, "", 457, SetOn::Gas0, nullptr},
    {C, 489, 0, "", 176, SetOn::Self, nullptr},  // "BalanceControl="
};
const SetRow<CDetector> kDetectorHidRows[] = {
    {V, 553, 0, "", 182, SetOn::Self, nullptr},  // "Voltage="
};
const SetRow<CDetector> kDetectorCcdRows[] = {
    {C, 82, 0, "", 137, SetOn::Self, HasGas0<CDetector>},
    {C, 105, 0, "", 128, SetOn::Self, nullptr},
    {V, 106, 0, "", 129, SetOn::Self, nullptr},
    {C, 113, 0, "", 132, SetOn::Self, nullptr},  // "Sensor="
    {V, 110, 0, "", 457, SetOn::Gas0, nullptr},
    {C, 489, 0, "", 176, SetOn::Self, nullptr},
};
// Ends every detector's list. The two DAC rows appear only while the detector's DAC use is
// nonzero.
const SetRow<CDetector> kDetectorTailRows[] = {
    {V, 480, 0, "", 173, SetOn::Self, nullptr},  // "PossSignalValue="
    {C, 530, 0, "", 178, SetOn::Self, nullptr},  // "UseDAC="
    {C, 531, 0, "", 179, SetOn::Self, [](const DetCtx& c) { return c.self.GetUseDAC() != 0; }},  // "KoefDAC="
    {V, 532, 0, "", 180, SetOn::Self, [](const DetCtx& c) { return c.self.GetUseDAC() != 0; }},  // "OffsetDAC="
    {C, 555, 0, "", 185, SetOn::Self, nullptr},  // "UseFilter="
    {C, 487, 0, "", 175, SetOn::Self, [](const DetCtx& c) { return c.self.IsFlameDetector() && c.gm && c.fr; }},
};

// Per subtype: its regulator rows, then (after the frequency and temperature limit) its own rows, in order.
struct DetectorSettingsRows {
    // Compared with the detector's GetSubType by `std::find_if`. The first match wins.
    uint16_t subtype;
    DetRows regulators;
    DetRows first;
    DetRows second;
};
// A subtype missing here falls back to the empty entry, so such a detector still gets the head,
// middle and tail rows. HID has no regulator rows, and AAD has no rows of its own.
const DetectorSettingsRows kDetectorSettingsTable[] = {
    {DET_FID, kDetectorFlameRegulatorRows, kDetectorFidRows, {}},
    {DET_NPD, kDetectorFlameRegulatorRows, kDetectorFidRows, {}},
    {DET_FPD, kDetectorFlameRegulatorRows, kDetectorFpdRows, kDetectorFidRows},
    {DET_PID, kDetectorOneRegulatorRows, kDetectorPidRows, {}},
    {DET_ECD, kDetectorOneRegulatorRows, kDetectorEcdRows, {}},
    {DET_TCD, kDetectorTcdRegulatorRows, kDetectorTcdRows, {}},
    {DET_HID, {}, kDetectorHidRows, {}},
    {DET_CCD, kDetectorOneRegulatorRows, kDetectorCcdRows, {}},
    {DET_AAD, kDetectorAadRegulatorRows, {}, {}},
};

// Made with the clapan as owner but without a thermostat, so only Self-bound rows appear.
const SetRow<CClapan> kClapanSettingsRows[] = {
    {C, 3, 0, "", 122, SetOn::Self, nullptr},
    {C, 12, 0, "", 166, SetOn::Self, nullptr},
    {C, 118, 0, "", 139, SetOn::Self, Gm<CClapan>},
    {C, 116, 0, "", 137, SetOn::Self, HasGas0<CClapan>},
};

using GiCtx = SetCtx<CGasIndicator>;
// The first row shows only for the pressure-regulator subtype. The Factor row needs gas slot 0 and
// gas type 5.
const SetRow<CGasIndicator> kGasIndicatorSettingsRows[] = {
    {C, 3, 0, "", 122, SetOn::Self,
     [](const GiCtx& c) { return c.self.GetSubType() == CGasIndicator::kSubTypePressureRegulator; }},
    {C, 118, 0, "", 139, SetOn::Self, nullptr},
    {C, 116, 0, "", 137, SetOn::Self, HasGas0<CGasIndicator>},
    {V, 463, 0, "", 421, SetOn::Self, [](const GiCtx& c) { return HasGas0(c) && c.self.GetGasType() == 5; }},  // "Factor="
    {C, 537, 0, "", 422, SetOn::Self, nullptr},  // "IgnoreOutOfRange="
};

using EdCtx = SetCtx<CExtDev>;
// Compares subtypes exactly, so a device is a conditioner, a BON or neither. A manual device may
// also pass one of these.
bool Conditioner(const EdCtx& c) { return c.self.GetSubType() == EXT_DEV_CND; }
bool Bon(const EdCtx& c) { return c.self.GetSubType() == EXT_DEV_BON; }
bool Manual(const EdCtx& c) { return c.self.IsManualExtDev(); }
// Unconditional except for the first row. The remaining rows depend on the device's subtype or on
// whether it is manual.
const SetRow<CExtDev> kExtDevSettingsRows[] = {
    {C, 3, 0, "", 122, SetOn::Self, nullptr},
    {V, 270, 0, "", 641, SetOn::Self, Conditioner},   // "LimitTemp="
    {V, 543, 0, "", 1037, SetOn::Self, Conditioner},  // "ComprWorkTime="
    {V, 547, 0, "", 1220, SetOn::Self, Bon},          // "MaxTempPeltier="
    {V, 548, 0, "", 1222, SetOn::Self, Bon},          // "MaxTempCoolant="
    {V, 549, 0, "", 1221, SetOn::Self, Bon},          // "MaxTempInlet="
    {V, 550, 0, "", 1223, SetOn::Self, Bon},          // "MaxTimePressure="
    {V, 551, 0, "", 1224, SetOn::Self, Bon},          // "MaxTimePeltier="
    {V, 552, 0, "", 1225, SetOn::Self, Bon},          // "MaxTimeCoolant="
    {C, 117, 0, "", 188, SetOn::Self, Manual},        // "Type="
    {C, 479, 0, "", 1208, SetOn::Self, Manual},       // "Port="
    {C, 80, 0, "", 139, SetOn::Self, [](const EdCtx& c) { return Manual(c) && c.gm; }},
    {C, 116, 0, "", 137, SetOn::Self, [](const EdCtx& c) { return Manual(c) && HasGas0(c); }},
};

using StCtx = SetCtx<CSingleTherm>;
// Only subtypes 3 and 5 get the regulator and gas-slot-0 rows.
bool GasFedZone(const StCtx& c) { return c.self.GetSubType() == 3 || c.self.GetSubType() == 5; }
// Tests the thermostat's subtype rather than the zone's, and yields false when there is no
// thermostat.
bool ColumnHeater(const StCtx& c) { return c.therm != nullptr && c.therm->GetSubType() == 0; }
bool ColumnOven(const StCtx& c) { return c.therm != nullptr && c.self.GetSubType() == CSingleTherm::kSubTypeColumn; }
// The thermostat-bound rows after MaxTemp also need ColumnHeater, and the two column-oven rows
// bind to the zone itself.
const SetRow<CSingleTherm> kSingleThermSettingsRows[] = {
    {C, 3, 0, "", 122, SetOn::Self, nullptr},
    {V, 81, 0, "", 503, SetOn::Therm, nullptr},
    {C, 174, 0, "", 618, SetOn::Therm, ColumnHeater},
    {C, 539, 0, "", 638, SetOn::Therm, ColumnHeater},  // "TempControlMode="
    {C, 457, 0, "", 301, SetOn::Self, ColumnOven},     // "TempLessDet="
    {C, 202, 0, "", 302, SetOn::Self, ColumnOven},     // "Prelnch="
    {C, 118, 0, "", 139, SetOn::Self, [](const StCtx& c) { return GasFedZone(c) && c.gm; }},
    {C, 116, 0, "", 137, SetOn::Self, [](const StCtx& c) { return GasFedZone(c) && HasGas0(c); }},
    {V, 359, 0, "", 457, SetOn::Gas0, GasFedZone},
    {V, 504, 0, "", 460, SetOn::Gas0, GasFedZone},
};

// No conditions and only Self bindings, so every door always gets all four rows.
const SetRow<CDoor> kDoorSettingsRows[] = {
    {V, 168, 0, "", 401, SetOn::Self, nullptr},  // "MaxSteps="
    {V, 169, 0, "", 402, SetOn::Self, nullptr},  // "CountStepsOn="
    {V, 170, 0, "", 403, SetOn::Self, nullptr},  // "AddSteps="
    {C, 171, 0, "", 404, SetOn::Self, nullptr},  // "Reverse="
};

// The array reference lets N be deduced, so the table converts to the span `AddSetRows` takes.
// Rows and Closing go through one sink bound to `node` and `addrClass`.
template <typename E, size_t N>
void CollectSettings(CMenu2* node, int32_t addrClass, CPanel& panel, const SetCtx<E>& ctx, const SetRow<E> (&rows)[N]) {
    MenuRowSink sink(node, panel, addrClass);
    AddSetRows<E>(sink, ctx, rows);
    sink.Closing();
}

}  // namespace menu_settings_collect

void MenuTapSettingsCollect(CMenu2* node, int32_t addrClass, CTap& tap, CPanel& panel) {
    using namespace menu_settings_collect;
    // The tap acts as its own gas-channel owner, so slots 0-2 come from the tap.
    CollectSettings(node, addrClass, panel, MakeCtx(tap, panel, tap.GetThermostat(), &tap, tap.GetUseOldGasBoard()),
                    kTapSettingsRows);
}

void MenuVaporizerSettingsCollect(CMenu2* node, int32_t addrClass, CVaporizer& vaporizer, CPanel& panel) {
    using namespace menu_settings_collect;
    // With no owner and an old-board value of 0, the gas slots stay empty and FrRegulates and
    // GmRegulates are not used.
    CollectSettings(node, addrClass, panel, MakeCtx(vaporizer, panel, vaporizer.GetThermostat(), nullptr, 0),
                    kVaporizerSettingsRows);
}

void MenuInjectorSettingsCollect(CMenu2* node, int32_t addrClass, CInjector& injector, CPanel& panel) {
    using namespace menu_settings_collect;
    // Made without an owner or thermostat. The gas slots are filled by the loop below instead of
    // by `MakeCtx`.
    SetCtx<CInjector> ctx = MakeCtx(injector, panel, nullptr, nullptr, injector.GetUseOldGasBoard());
    for (uint8_t kind = 0; kind < ctx.gas.size(); ++kind) {
        // Asked only when present: the lookup complains on the console about a missing channel.
        ctx.gas[kind] = injector.HasGasChannel(kind) ? injector.GetGasChannel(kind) : nullptr;
    }
    CollectSettings(node, addrClass, panel, ctx, kInjectorSettingsRows);
}

// Uses its own sink rather than `CollectSettings` because the list joins six row groups. Closing
// is called once, after the tail.
void MenuDetectorSettingsCollect(CMenu2* node, int32_t addrClass, CDetector& detector, CPanel& panel) {
    using namespace menu_settings_collect;
    const SetCtx<CDetector> ctx =
        MakeCtx(detector, panel, detector.GetThermostat(), &detector, detector.GetUseOldGasBoard());
    // Looks up the subtype in the table. A match supplies the regulator group and up to two
    // subtype groups.
    const auto found = std::find_if(std::begin(kDetectorSettingsTable), std::end(kDetectorSettingsTable),
                                    [&](const DetectorSettingsRows& rows) { return rows.subtype == detector.GetSubType(); });
    // The fallback has empty spans, so `AddSetRows` loops zero times for the three subtype groups.
    const DetectorSettingsRows none{0, {}, {}, {}};
    const DetectorSettingsRows& bySubtype = found != std::end(kDetectorSettingsTable) ? *found : none;
    MenuRowSink sink(node, panel, addrClass);
    AddSetRows<CDetector>(sink, ctx, kDetectorHeadRows);
    AddSetRows<CDetector>(sink, ctx, bySubtype.regulators);
    AddSetRows<CDetector>(sink, ctx, kDetectorMiddleRows);
    AddSetRows<CDetector>(sink, ctx, bySubtype.first);
    AddSetRows<CDetector>(sink, ctx, bySubtype.second);
    AddSetRows<CDetector>(sink, ctx, kDetectorTailRows);
    sink.Closing();
}

void MenuClapanSettingsCollect(CMenu2* node, int32_t addrClass, CClapan& clapan, CPanel& panel) {
    using namespace menu_settings_collect;
    // The clapan is its own owner for the gas slots but passes no thermostat.
    CollectSettings(node, addrClass, panel, MakeCtx(clapan, panel, nullptr, &clapan, clapan.GetUseOldGasBoard()),
                    kClapanSettingsRows);
}

void MenuGasIndicatorSettingsCollect(CMenu2* node, int32_t addrClass, CGasIndicator& indicator, CPanel& panel) {
    using namespace menu_settings_collect;
    CollectSettings(node, addrClass, panel,
                    MakeCtx(indicator, panel, nullptr, &indicator, indicator.GetUseOldGasBoard()),
                    kGasIndicatorSettingsRows);
}

void MenuExtDevSettingsCollect(CMenu2* node, int32_t addrClass, CExtDev& device, CPanel& panel) {
    using namespace menu_settings_collect;
    // Every accessory owns a regulator list; only a manual device fills it.
    const CRegulatorOwner& owner = device;
    // The device is passed as its `CRegulatorOwner` base both as owner and as the source of the
    // old-board value.
    CollectSettings(node, addrClass, panel,
                    MakeCtx(device, panel, device.GetThermostat(), &owner, owner.GetUseOldGasBoard()),
                    kExtDevSettingsRows);
}

void MenuSingleThermSettingsCollect(CMenu2* node, int32_t addrClass, CSingleTherm& singleTherm, CPanel& panel) {
    using namespace menu_settings_collect;
    // The zone supplies its own thermostat and is its own gas-channel owner, so column rows and
    // gas-fed rows can both appear.
    CollectSettings(node, addrClass, panel,
                    MakeCtx(singleTherm, panel, singleTherm.GetThermostat(), &singleTherm, singleTherm.GetUseOldGasBoard()),
                    kSingleThermSettingsRows);
}

void MenuDoorSettingsCollect(CMenu2* section, int32_t addrClass, CDoor& door, CPanel& panel) {
    using namespace menu_settings_collect;
    // Unlike the other builders, this one makes the node itself, titled with the door's name and
    // bound to `addrClass` and the door's element number.
    CMenu2* node = MakeSubmenuBound(section, door.GetName(), addrClass, MenuElementNumber(door));
    if (node == nullptr) {
        return;  // the section is full; the factory said so
    }
    // A door has no thermostat or owner, and its rows need neither.
    CollectSettings(node, addrClass, panel, MakeCtx(door, panel, nullptr, nullptr, 0), kDoorSettingsRows);
}
