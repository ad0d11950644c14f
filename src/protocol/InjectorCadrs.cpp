// The configuration and method frames of an injector, as tables of rows over its column and carrier.
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Injector.h"
#include "protocol/ElementCadr.h"
#include "protocol/ElementCadrs.h"
#include "protocol/RegulatorCadrs.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"

namespace {

// What the rows of an injector's frames ask of the model, read once per frame.
struct InjCadrFacts {
    bool bothBoards = false;  // a gas module and a functional-regulator board: "UseOldGasBoard=" chooses
    bool frPath = false;
    bool gmPath = false;
    bool capillary = false;  // subtype 1, the kind with a column description
    bool gas0 = false;       // the carrier
    bool gas1 = false;
    bool inChannel = false;
    uint32_t regulatorsInj = 0;  // "Regulator#": injector regulators, + 1
    uint32_t regulatorsGM = 0;   // "Regulator...#": gas-module regulators, + 1
    uint32_t flameDetectors = 0; // "Compensation#": flame detectors of the injector's channel, + 1
};

using InjRow = ElementCadrRow<InjCadrFacts>;

bool InjBothBoards(const InjCadrFacts& f) { return f.bothBoards; }
bool InjFrPath(const InjCadrFacts& f) { return f.frPath; }
bool InjGmPath(const InjCadrFacts& f) { return f.gmPath; }
bool InjGmPathCapillary(const InjCadrFacts& f) { return f.gmPath && f.capillary; }
bool InjGas0(const InjCadrFacts& f) { return f.gas0; }
bool InjInChannel(const InjCadrFacts& f) { return f.inChannel; }
bool InjCapillary(const InjCadrFacts& f) { return f.capillary; }
bool InjCapillaryGas0(const InjCadrFacts& f) { return f.capillary && f.gas0; }
bool InjCapillaryGas1(const InjCadrFacts& f) { return f.capillary && f.gas1; }
uint32_t InjRegInjCount(const InjCadrFacts& f) { return f.regulatorsInj; }
uint32_t InjRegGMCount(const InjCadrFacts& f) { return f.regulatorsGM; }
uint32_t InjFlameCount(const InjCadrFacts& f) { return f.flameDetectors; }

constexpr InjRow kInjConfigRows[] = {
    {.name = ElementCadrKeys::kConfigHeader, .paramId = 0, .fixedValue = ElementCadrKeys::kHeaderValue},
    {.name = "Channel=", .paramId = 122},
    {.name = "Name=", .paramId = 186},
    {.name = "InPort=", .paramId = 271},
    {.name = "ColumnType=", .paramId = 264},
    {.name = "UseOldGasBoard=", .paramId = 175, .when = InjBothBoards},
    {.name = "Regulator#", .paramId = 161, .when = InjFrPath, .count = InjRegInjCount},
    {.name = "Regulator=", .paramId = 160, .when = InjFrPath},
    {.name = "RegulatorFirst#", .paramId = 156, .when = InjGmPath, .count = InjRegGMCount},
    {.name = "RegulatorSecond#", .paramId = 157, .when = InjGmPathCapillary, .count = InjRegGMCount},
    {.name = "RegulatorFirst=", .paramId = 139, .when = InjGmPath},
    {.name = "RegulatorSecond=", .paramId = 140, .when = InjGmPathCapillary},
    {.name = "GCA=", .paramId = 169},
    {.name = "GCB=", .paramId = 170},
    {.name = "GasType=", .paramId = 137, .when = InjGas0},
    {.name = "Compensation#", .paramId = 270, .when = InjInChannel, .count = InjFlameCount},
    {.name = "Compensation=", .paramId = 269, .when = InjInChannel},
    {.name = "ColumnLength=", .paramId = 254, .when = InjCapillary},
    {.name = "ColumnDiametr=", .paramId = 255, .when = InjCapillary},
    {.name = "InputPressure=", .paramId = 260, .when = InjCapillaryGas0},
    {.name = "ColumnOut=", .paramId = 262, .when = InjCapillaryGas0},
    {.name = "PressureInOut=", .paramId = 263, .when = InjCapillaryGas0},
    {.name = "HeliumEconomy=", .paramId = 273, .when = InjCapillaryGas0},
};

// The method frame up to the carrier's mode, which goes out under the elements the carrier feeds.
constexpr InjRow kInjMethodHeadRows[] = {
    {.name = ElementCadrKeys::kMethodHeader, .paramId = 0, .fixedValue = ElementCadrKeys::kHeaderValue},
    {.name = "Division~", .paramId = 261, .when = InjCapillaryGas1},
    {.name = "DeadTime", .paramId = 268, .when = InjCapillaryGas0},
};

constexpr InjRow kInjMethodTailRows[] = {
    {.name = "PressureSplit=", .paramId = 272, .workingValues = true},
};

constexpr uint32_t kCarrierModeParam = 472;  // "Mode~" of a gas channel

InjCadrFacts InjectorFacts(CPanel& panel, CInjector& injector) {
    CChromatograph& chrom = *panel.GetChrom();
    const bool gm = panel.Status().IsGasModulePresent() != 0;
    const bool fr = panel.Status().IsFuncRegulatorPresent() != 0;
    const bool old = injector.GetUseOldGasBoard() != 0;
    InjCadrFacts f;
    f.bothBoards = gm && fr;
    f.frPath = fr && (!gm || !old);
    f.gmPath = gm && (!fr || old);
    f.capillary = injector.GetSubType() == CInjector::kSubTypeCapillary;
    f.gas0 = injector.HasGasChannel(INJ_GAS_CARRIER);
    f.gas1 = injector.HasGasChannel(INJ_GAS_SECOND);
    f.regulatorsInj = ListCount(chrom.GetRegCountByTypes(REG_TYPE_INJ));
    f.regulatorsGM = ListCount(chrom.GetRegCountByTypes(REG_TYPE_GM));
    if (CChannel* channel = chrom.GetChannelByElement(injector.GetUniqueNumber())) {
        f.inChannel = true;
        f.flameDetectors = static_cast<uint32_t>(channel->GetFlameDetectorsCount()) + 1;
    }
    return f;
}

// The in-port's regulators of slots 0 and 1 give the injector its gases.
constexpr uint8_t kInjRegulatorSlots = 2;

}  // namespace

uint16_t CollectInjectorConfigCadr(CPanel& panel, TextCadrTable& table, CInjector& injector, uint16_t connection) {
    ElementCadr frame(panel, table, injector, connection, 0);
    AddElementCadrRows(frame, kInjConfigRows, InjectorFacts(panel, injector));
    for (uint8_t slot = 0; slot < kInjRegulatorSlots; ++slot) {
        if (injector.HasInPortRegulator(slot)) {
            frame.Nested(CollectRegulatorConfigCadr(panel, table, *injector.GetInPortRegulator(slot), connection));
        }
    }
    return frame.Count();
}

uint16_t CollectInjectorMethodCadr(CPanel& panel, TextCadrTable& table, CInjector& injector, uint16_t connection,
                                   uint16_t methodSlot) {
    const InjCadrFacts facts = InjectorFacts(panel, injector);
    ElementCadr frame(panel, table, injector, connection, methodSlot);
    AddElementCadrRows(frame, kInjMethodHeadRows, facts);
    if (InjCapillaryGas0(facts)) {
        // Sent under each element the carrier feeds, from the working values; counted once, even for none.
        CGasChannel* carrier = injector.GetGasChannel(INJ_GAS_CARRIER);
        frame.LinkedParam(METHOD_SLOT_WORK, carrier->GetUniqueNumber(), kCarrierModeParam);
    }
    AddElementCadrRows(frame, kInjMethodTailRows, facts);
    // The regulators' programmes go out from the working values whatever slot was asked.
    for (uint8_t slot = 0; slot < kInjRegulatorSlots; ++slot) {
        if (injector.HasInPortRegulator(slot)) {
            frame.Nested(CollectRegulatorMethodCadr(panel, table, *injector.GetInPortRegulator(slot), connection,
                                                    METHOD_SLOT_WORK));
        }
    }
    return frame.Count();
}
