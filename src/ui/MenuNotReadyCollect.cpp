// The readiness list's rows: temperatures, ignition, gases, heating and accessories that hold the start.
#include "ui/MenuNotReadyCollect.h"

#include <cstdint>
#include <string>

#include "accessories/AGS.h"
#include "accessories/AVS.h"
#include "accessories/Conditioner.h"
#include "accessories/DesorberPB.h"
#include "accessories/ExtDev.h"
#include "accessories/ManualExtDev.h"
#include "accessories/TDesorber.h"
#include "model/LangStrings.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Element.h"
#include "model/ElementVisitor.h"
#include "model/GasIndicator.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "ui/MenuElementRows.h"
#include "ui/Menu2.h"
#include "ui/MenuFactories.h"

namespace {

// Language texts of the readiness rows.
constexpr uint16_t kNotReadyLangTemperature = 4;
constexpr uint16_t kNotReadyLangIgnition = 115;
constexpr uint16_t kNotReadyLangInjectorGas = 131;
constexpr uint16_t kNotReadyLangHeating = 163;
constexpr uint16_t kNotReadyLangDesorber = 224;
constexpr uint16_t kNotReadyLangSource = 235;
constexpr uint16_t kNotReadyLangConditioner = 269;
constexpr uint16_t kNotReadyLangProbeTemp = 273;
constexpr uint16_t kNotReadyLangTapTemp = 274;
constexpr uint16_t kNotReadyLangSupplyVoltage = 391;
constexpr uint16_t kNotReadyLangFpdSource = 392;
constexpr uint16_t kNotReadyLangPidSource = 393;
constexpr uint16_t kNotReadyLangFlameOut = 427;
constexpr uint16_t kNotReadyLangLeak = 450;
constexpr uint16_t kNotReadyLangPower = 467;
constexpr uint16_t kNotReadyLangBalance = 471;
constexpr uint16_t kNotReadyLangSpiral = 475;
constexpr uint16_t kNotReadyLangSupplyFey = 481;
constexpr uint16_t kNotReadyLangNoPc = 488;
constexpr uint16_t kNotReadyLangHidSource = 554;

constexpr int32_t kNotReadyParamConditionerTemp = 1032;
// A detector's valid source type that needs no supply voltage check.
constexpr uint8_t kNotReadySourceWithoutSupply = 5;

// Appends one plain row; the factory converts the title and cuts it to the display's width.
class NotReadyRows {
public:
    // Keeps the node by pointer and the chromatograph by reference, so both must outlive this
    // object. Every Add variant appends to the same node in call order, which is the order the
    // list shows.
    NotReadyRows(CMenu2* node, CChromatograph& chromatograph) : node_(node), chromatograph_(chromatograph) {}

    // An element belongs to a switched-on channel.
    bool InUse(const CElement& element) const {
        // An element counts as in use when the stage the chromatograph reports for its menu number
        // is non-zero; stage 0 keeps all its rows out of the list.
        return chromatograph_.GetElementStage(static_cast<uint32_t>(MenuElementNumber(element))) != 0;
    }

    // The title is the reason text, one space, then the element's panel name, so reason "R" and
    // panel name "N" give "R N".
    void Add(const std::string& text, const CElement& element) const {
        std::string title = text;
        title.append(" ");
        title.append(element.GetPanelName());
        MakeMenuItem(node_, title);
    }
    void Add(uint16_t text, const CElement& element) const { Add(GetLangString(text, 0), element); }
    // Source rows put the source text first: the given text follows it, and Add then appends a
    // space and the panel name, giving "S T N".
    void AddSource(uint16_t text, const CElement& element) const {
        std::string title = GetLangString(kNotReadyLangSource, 0);
        title.append(" ");
        title.append(GetLangString(text, 0));
        Add(title, element);
    }
    void AddName(const CElement& element) const { MakeMenuItem(node_, element.GetPanelName()); }
    void AddPlain(uint16_t text) const { MakeMenuItem(node_, GetLangString(text, 0)); }
    // The gas title of regulator 0 (by its channel 0 in the working values) and the name.
    void AddRegulatorGas(const CRegulator& regulator, const CElement& element) const {
        Add(MenuRegulatorGasTitle(regulator, METHOD_SLOT_WORK), element);
    }
    CMenu2* Node() const { return node_; }

private:
    CMenu2* node_;
    CChromatograph& chromatograph_;
};

// An element without a thermostat never yields a temperature row, whatever its readiness says.
bool NotReadyThermostatOff(const CThermOwner& owner) { return owner.HasThermostat() && !owner.IsReady(); }

// Returns at the first channel whose IsBlowingRun is non-zero; with no channels the answer is
// false.
bool NotReadyAnyBlowingRun(CChromatograph& chromatograph) {
    for (uint16_t i = 0; i < chromatograph.GetChannelsCount(); ++i) {
        if (chromatograph.GetChannel(i).IsBlowingRun() != 0) {
            return true;
        }
    }
    return false;
}

void NotReadyInjector(const NotReadyRows& rows, const CInjector& injector) {
    // Four gas kinds are checked, each only when the injector has in-port regulator 0; without it
    // the loop adds nothing.
    for (uint8_t kind = 0; kind < 4; ++kind) {
        if (!injector.HasInPortRegulator(0) || injector.IsGasChannelReady(kind)) {
            continue;
        }
        // Kind 0 takes its text from kLangGasRowFlowByMode, passing the regulator's working mode
        // for channel 0 as GetLangString's second argument. Kinds 1 to 3 share one text, so
        // several failing kinds give identical rows.
        if (kind == 0) {
            const uint8_t mode = injector.GetInPortRegulator(0)->GetMode(METHOD_SLOT_WORK, 0);
            rows.Add(GetLangString(kLangGasRowFlowByMode, mode), injector);
        } else {
            rows.Add(kNotReadyLangInjectorGas, injector);
        }
    }
    // The leak row needs both leak control switched on and a leak detected.
    if (injector.GetLeaklessControl() != 0 && injector.IsLeakDetected()) {
        rows.Add(kNotReadyLangLeak, injector);
    }
}

// The gas text of a detector's gas index by subtype; 0 for no row.
uint16_t NotReadyDetectorGasText(uint16_t subtype, uint8_t gasIndex) {
    switch (subtype) {
        case DET_FID:
        case DET_NPD:
        case DET_FPD: {
            // Flame detectors have a text for each of the three gas indexes. The other listed
            // subtypes have one only for index 0, and any other subtype has none, so its gases are
            // never checked.
            static constexpr uint16_t kFlameTexts[3] = {70, 68, 69};
            return kFlameTexts[gasIndex];
        }
        case DET_PID:
        case DET_ECD:
        case DET_CCD:
            return gasIndex == 0 ? 70 : 0;
        case DET_TCD:
            return gasIndex == 0 ? 71 : 0;
        default:
            return 0;
    }
}

// Rows come in a fixed order per detector: temperature, gases by index 0 to 2, source and supply
// rows by subtype, flame-out, then the bridge rows.
void NotReadyDetector(const NotReadyRows& rows, const CDetector& detector, CChromatograph& chromatograph) {
    if (NotReadyThermostatOff(detector)) {
        rows.Add(kNotReadyLangTemperature, detector);
    }
    const uint16_t subtype = detector.GetSubType();
    for (uint8_t gasIndex = 0; gasIndex < 3; ++gasIndex) {
        const uint16_t text = NotReadyDetectorGasText(subtype, gasIndex);
        if (text != 0 && !detector.IsGasReady(gasIndex)) {
            rows.Add(text, detector);
        }
    }
    switch (subtype) {
        case DET_FID:
        case DET_NPD:
            // For FID and NPD the supply voltage counts unless the valid source type is
            // kNotReadySourceWithoutSupply.
            if (detector.GetValidSourceType() != kNotReadySourceWithoutSupply &&
                !chromatograph.IsMainSupplyVoltageOk()) {
                rows.AddSource(kNotReadyLangSupplyVoltage, detector);
            }
            break;
        case DET_PID:
            // A PID checks the supply voltage only when flame control is set and the lamp starts
            // on; its source and ignition are checked regardless.
            if (detector.GetFlameControl() != 0 && detector.StartsLampOn() &&
                !chromatograph.IsMainSupplyVoltageOk()) {
                rows.AddSource(kNotReadyLangSupplyVoltage, detector);
            }
            if (!detector.IsSourceReady()) {
                rows.AddSource(kNotReadyLangPidSource, detector);
            }
            if (!detector.IsIgnitionSettled()) {
                rows.Add(kNotReadyLangIgnition, detector);
            }
            break;
        case DET_FPD:
            if (!detector.IsSourceReady()) {
                rows.AddSource(kNotReadyLangFpdSource, detector);
            }
            if (detector.IsSupplyReadingVoid()) {
                rows.Add(kNotReadyLangSupplyFey, detector);
            }
            break;
        case DET_HID:
            if (!detector.IsSourceReady()) {
                rows.AddSource(kNotReadyLangHidSource, detector);
            }
            break;
        default:
            break;
    }
    // Flame-out is checked for any subtype IsFlameDetector accepts, not only the ones handled in
    // the switch above.
    if (detector.IsFlameDetector() && detector.IsFlameOut()) {
        rows.Add(kNotReadyLangFlameOut, detector);
    }
    // The spiral and balance rows need the filament enabled; with it off, a TCD or CCD adds no
    // bridge rows at all.
    if (subtype == DET_TCD || subtype == DET_CCD) {
        if (detector.IsFilamentEnabled()) {
            if (detector.GetStatusCS() == 0) {
                rows.Add(kNotReadyLangSpiral, detector);
            }
            if (!detector.IsBalanced()) {
                rows.Add(kNotReadyLangBalance, detector);
            }
        }
    }
}

// A single thermostat element without a thermostat object adds no rows, not even the temperature
// row.
void NotReadySingleTherm(const NotReadyRows& rows, const CSingleTherm& singleTherm) {
    const CThermostat* thermostat = singleTherm.GetThermostat();
    if (thermostat == nullptr) {
        return;
    }
    // The qualified call uses CThermOwner's IsReady, not any IsReady that CSingleTherm itself may
    // declare.
    if (!singleTherm.CThermOwner::IsReady()) {
        rows.Add(kNotReadyLangTemperature, singleTherm);
    }
    // Only the column's zone reports its heating and power states.
    if (thermostat->GetSubType() == 0) {
        if (thermostat->IsHeatingOk() == 0) {
            rows.Add(kNotReadyLangHeating, singleTherm);
        }
        if (singleTherm.GetPowerFlag() == 0) {
            rows.Add(kNotReadyLangPower, singleTherm);
        }
    }
}

// An accessory's own rows: what of it holds the start.
class NotReadyExtDevRows final : public CElementVisitor {
public:
    // Keeps the rows object by reference, so the visitor must not outlive it. Each Visit adds the
    // rows for its own accessory kind to the same node.
    NotReadyExtDevRows(const NotReadyRows& rows, CChromatograph& chromatograph)
        : rows_(rows), chromatograph_(chromatograph) {}

    void Visit(CAVS& avs) override {
        if (!avs.IsTapTempReady()) {
            rows_.Add(kNotReadyLangTapTemp, avs);
        }
        if (!avs.IsProbeTempReady()) {
            rows_.Add(kNotReadyLangProbeTemp, avs);
        }
    }
    void Visit(CAGS& ags) override {
        if (!ags.IsTapTempReady()) {
            rows_.Add(kNotReadyLangTapTemp, ags);
        }
    }
    void Visit(CConditioner& conditioner) override {
        if (!conditioner.IsReady()) {
            // A value row, so the operator sees the conditioner's temperature at once.
            MakeMenuValue(rows_.Node(), GetLangString(kNotReadyLangConditioner, 0), METHOD_SLOT_WORK,
                          MenuElementNumber(conditioner), kNotReadyParamConditionerTemp, MENU_KIND_NUMBER);
        }
    }
    void Visit(CTDesorber& desorber) override {
        // Any non-zero state flag adds a row of the bare panel name, with no reason text.
        if (desorber.GetStateFlags() != 0) {
            rows_.AddName(desorber);
        }
    }
    void Visit(CDesorberPB& desorber) override {
        if (!desorber.IsReady()) {
            rows_.Add(kNotReadyLangDesorber, desorber);
        }
    }
    void Visit(CManualExtDev& manual) override {
        // A manual device without regulator 0 skips the gas row but is still checked against its
        // external ready port below.
        if (const CRegulator* regulator = manual.GetRegulator(0); regulator != nullptr && !manual.IsRegulatorReady()) {
            rows_.AddRegulatorGas(*regulator, manual);
        }
        // Port 1 is read from ready input 0 and port 2 from input 1. A zero input adds the bare
        // name; any other port number is never checked.
        if ((manual.GetExtPort() == 1 && chromatograph_.GetExtReadyInput(0) == 0) ||
            (manual.GetExtPort() == 2 && chromatograph_.GetExtReadyInput(1) == 0)) {
            rows_.AddName(manual);
        }
    }

private:
    const NotReadyRows& rows_;
    CChromatograph& chromatograph_;
};

}  // namespace

// Rows are appended, not replaced, and follow the loop order below: the PC row, then vaporizers,
// taps, injectors, valves, gas indicators, detectors, single thermostats and accessories.
void MenuNotReadyCollect(CMenu2* node, CChromatograph& chromatograph, CPanel& panel) {
    const NotReadyRows rows(node, chromatograph);
    // The missing-PC row appears only while no channel is in a blowing run.
    if (!NotReadyAnyBlowingRun(chromatograph) && panel.Connections().IsConnected() == 0) {
        rows.AddPlain(kNotReadyLangNoPc);
    }
    for (uint16_t i = 0; i < chromatograph.GetVaporizersCount(); ++i) {
        const CVaporizer* vaporizer = chromatograph.GetVaporizer(i);
        // Null entries are skipped. Only in-use elements whose thermostat exists and is not ready
        // give a temperature row.
        if (vaporizer != nullptr && rows.InUse(*vaporizer) && NotReadyThermostatOff(*vaporizer)) {
            rows.Add(kNotReadyLangTemperature, *vaporizer);
        }
    }
    for (uint16_t i = 0; i < chromatograph.GetTapsCount(); ++i) {
        const CTap* tap = chromatograph.GetTap(i);
        if (tap != nullptr && rows.InUse(*tap) && NotReadyThermostatOff(*tap)) {
            rows.Add(kNotReadyLangTemperature, *tap);
        }
    }
    for (uint16_t i = 0; i < chromatograph.GetInjectorsCount(); ++i) {
        const CInjector* injector = chromatograph.GetInjector(i);
        if (injector != nullptr && rows.InUse(*injector)) {
            NotReadyInjector(rows, *injector);
        }
    }
    for (uint16_t i = 0; i < chromatograph.GetClapansCount(); ++i) {
        const CClapan* clapan = chromatograph.GetClapan(i);
        if (clapan != nullptr && rows.InUse(*clapan) && clapan->HasRegulator(0) && !clapan->IsGasChannelReady()) {
            rows.AddRegulatorGas(*clapan->GetRegulator(0), *clapan);
        }
    }
    // Only gas indicators of the pressure-regulator subtype are checked, through regulator 0
    // alone; the subtype test comes before the in-use test.
    for (uint16_t i = 0; i < chromatograph.GetGasIndicatorsCount(); ++i) {
        const CGasIndicator* indicator = chromatograph.GetGasIndicator(i);
        if (indicator != nullptr && indicator->GetSubType() == CGasIndicator::kSubTypePressureRegulator &&
            rows.InUse(*indicator) && indicator->HasRegulator(0) && !indicator->IsGasChannelReady()) {
            rows.AddRegulatorGas(*indicator->GetRegulator(0), *indicator);
        }
    }
    for (uint16_t i = 0; i < chromatograph.GetDetectorsCount(); ++i) {
        const CDetector* detector = chromatograph.GetDetector(i);
        if (detector != nullptr && rows.InUse(*detector)) {
            NotReadyDetector(rows, *detector, chromatograph);
        }
    }
    for (uint16_t i = 0; i < chromatograph.GetSingleThermsCount(); ++i) {
        const CSingleTherm* singleTherm = chromatograph.GetSingleTherm(i);
        if (singleTherm != nullptr && rows.InUse(*singleTherm)) {
            NotReadySingleTherm(rows, *singleTherm);
        }
    }
    for (uint16_t i = 0; i < chromatograph.GetExtDevsCount(); ++i) {
        CExtDev* device = chromatograph.GetExtDev(i);
        if (device != nullptr && rows.InUse(*device)) {
            // A fresh visitor is made for each device; it keeps no state of its own between
            // devices.
            NotReadyExtDevRows extDevRows(rows, chromatograph);
            device->Accept(extDevRows);
        }
    }
}
