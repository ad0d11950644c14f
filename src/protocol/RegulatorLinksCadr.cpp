// The gas-channel and regulator links of every element that holds them, as tables of rows.
#include "accessories/ExtDev.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "protocol/ElementCadr.h"
#include "protocol/ElementCadrs.h"
#include "regulation/Detector.h"
#include "regulation/SingleTherm.h"

namespace {

// What the link rows of one element ask of the model.
struct LinkFacts {
    // Filled by LinkBoards::With, which never sets frPath and gmPath together, so rows guarded by
    // LinkFrPath and rows guarded by LinkGmPath never both go in for the same element.
    bool frPath = false;
    bool gmPath = false;
    bool threeGases = false;  // an in-port of a subtype other than 0, a flame detector
};

using LinkRow = ElementCadrRow<LinkFacts>;

// These are the predicates a row's `when` takes. A row without `when` goes in whatever the facts
// say, which is why the tap and one-gas tables can be used with empty LinkFacts.
bool LinkFrPath(const LinkFacts& f) { return f.frPath; }
bool LinkGmPath(const LinkFacts& f) { return f.gmPath; }
bool LinkThreeGases(const LinkFacts& f) { return f.threeGases; }
bool LinkFrPathThreeGases(const LinkFacts& f) { return f.frPath && f.threeGases; }
bool LinkGmPathThreeGases(const LinkFacts& f) { return f.gmPath && f.threeGases; }

// Rows go out in table order. For an injector, threeGases is set only by the capillary subtype,
// and it adds "RegulatorSecond=" when the element is on the gas-module path.
constexpr LinkRow kInjectorLinkRows[] = {
    {.name = "GCA=", .paramId = 169},
    {.name = "GCB=", .paramId = 170},
    {.name = "Regulator=", .paramId = 160, .when = LinkFrPath},
    {.name = "RegulatorFirst=", .paramId = 139, .when = LinkGmPath},
    {.name = "RegulatorSecond=", .paramId = 140, .when = LinkGmPathThreeGases},
};

// "RegulatorThird=" has no condition, so every in-port gets it, on either path and even with no
// board present.
constexpr LinkRow kInPortLinkRows[] = {
    {.name = "GCA=", .paramId = 169},
    {.name = "GCB=", .paramId = 170},
    {.name = "GCC=", .paramId = 171},
    {.name = "Regulator=", .paramId = 160, .when = LinkFrPath},
    {.name = "RegulatorFirst=", .paramId = 139, .when = LinkGmPath},
    {.name = "RegulatorSecond=", .paramId = 140, .when = LinkGmPathThreeGases},
    {.name = "RegulatorThird=", .paramId = 141},
};

constexpr LinkRow kTapLinkRows[] = {
    {.name = "GCA=", .paramId = 169},
    {.name = "GCB=", .paramId = 170},
    {.name = "GCC=", .paramId = 171},
    {.name = "GCD=", .paramId = 172},
    {.name = "RegulatorFirst=", .paramId = 139},
    {.name = "RegulatorSecond=", .paramId = 140},
};

// For a detector, threeGases means flame-regulated. A detector that is not flame-regulated gets
// "GCA=", plus "RegulatorFirst=" when it is on the gas-module path, and nothing else.
constexpr LinkRow kDetectorLinkRows[] = {
    {.name = "GCA=", .paramId = 169},
    {.name = "GCB=", .paramId = 170, .when = LinkThreeGases},
    {.name = "GCC=", .paramId = 171, .when = LinkThreeGases},
    {.name = "Regulator=", .paramId = 160, .when = LinkFrPathThreeGases},
    {.name = "RegulatorFirst=", .paramId = 139, .when = LinkGmPath},
    {.name = "RegulatorSecond=", .paramId = 140, .when = LinkGmPathThreeGases},
    {.name = "RegulatorThird=", .paramId = 141, .when = LinkGmPathThreeGases},
};

// Clapans, gassed single thermostats, gas indicators and manual accessories: one gas.
constexpr LinkRow kOneGasLinkRows[] = {
    {.name = "GCA=", .paramId = 169},
    {.name = "RegulatorFirst=", .paramId = 139},
};

// The boards present, and the paths an element's "UseOldGasBoard=" chooses between them.
struct LinkBoards {
    bool gm;
    bool fr;
    // Worked cases: with both boards present, old=1 gives gmPath and old=0 gives frPath. With one
    // board only, that board's path is taken whatever old says. With neither board, no path is
    // set.
    LinkFacts With(bool old, bool threeGases) const {
        return {fr && (!gm || !old), gm && (!fr || old), threeGases};
    }
};

// Each element gets its own frame built over the chosen rows, and the value returned is that
// frame's count.
template <size_t N>
uint16_t AddLinks(CPanel& panel, TextCadrTable& table, CElement& element, uint16_t connection,
                  const LinkRow (&rows)[N], const LinkFacts& facts) {
    ElementCadr frame(panel, table, element, connection, 0);
    AddElementCadrRows(frame, rows, facts);
    return frame.Count();
}

bool IsFlameRegulated(uint16_t subType) { return subType == DET_FID || subType == DET_NPD || subType == DET_FPD; }
bool IsGassedSingleTherm(uint16_t subType) { return subType == 3 || subType == 5; }

}  // namespace

uint16_t CollectRegulatorLinksCadr(CPanel& panel, TextCadrTable& table, uint16_t connection) {
    CChromatograph& chrom = *panel.GetChrom();
    // Board presence is read once per call, so every element in one call is judged against the
    // same boards.
    const LinkBoards boards{panel.Status().IsGasModulePresent() != 0, panel.Status().IsFuncRegulatorPresent() != 0};
    // Frame counts are summed in 32 bits and truncated to 16 bits on return.
    uint32_t count = 0;
    for (uint16_t i = 0; i < chrom.GetInjectorsCount(); ++i) {
        CInjector& injector = *chrom.GetInjector(i);
        const LinkFacts facts = boards.With(injector.GetUseOldGasBoard() != 0,
                                            injector.GetSubType() == CInjector::kSubTypeCapillary);
        count += AddLinks(panel, table, injector, connection, kInjectorLinkRows, facts);
    }
    for (uint16_t i = 0; i < chrom.GetInPortsCount(); ++i) {
        CInPort& inPort = *chrom.GetInPort(i);
        const LinkFacts facts = boards.With(inPort.GetUseOldGasBoard() != 0, inPort.GetSubType() != 0);
        count += AddLinks(panel, table, inPort, connection, kInPortLinkRows, facts);
    }
    for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
        // Taps take no board state into account: with empty facts, every tap row goes in.
        count += AddLinks(panel, table, *chrom.GetTap(i), connection, kTapLinkRows, LinkFacts{});
    }
    for (uint16_t i = 0; i < chrom.GetDetectorsCount(); ++i) {
        CDetector& detector = *chrom.GetDetector(i);
        const LinkFacts facts =
            boards.With(detector.GetUseOldGasBoard() != 0, IsFlameRegulated(detector.GetSubType()));
        count += AddLinks(panel, table, detector, connection, kDetectorLinkRows, facts);
    }
    for (uint16_t i = 0; i < chrom.GetClapansCount(); ++i) {
        count += AddLinks(panel, table, *chrom.GetClapan(i), connection, kOneGasLinkRows, LinkFacts{});
    }
    for (uint16_t i = 0; i < chrom.GetSingleThermsCount(); ++i) {
        CSingleTherm& zone = *chrom.GetSingleTherm(i);
        // Only single thermostats for which IsGassedSingleTherm holds get link rows; the others
        // add nothing to the table or the count.
        if (IsGassedSingleTherm(zone.GetSubType())) {
            count += AddLinks(panel, table, zone, connection, kOneGasLinkRows, LinkFacts{});
        }
    }
    for (uint16_t i = 0; i < chrom.GetGasIndicatorsCount(); ++i) {
        count += AddLinks(panel, table, *chrom.GetGasIndicator(i), connection, kOneGasLinkRows, LinkFacts{});
    }
    for (uint16_t i = 0; i < chrom.GetExtDevsCount(); ++i) {
        CExtDev* device = chrom.GetExtDev(i);
        // Empty device slots and devices that are not manual are skipped, so they add nothing to
        // the count.
        if (device != nullptr && device->IsManualExtDev()) {
            count += AddLinks(panel, table, *device, connection, kOneGasLinkRows, LinkFacts{});
        }
    }
    // The sender counts the whole frame as one record; the figure is for callers that want it.
    return static_cast<uint16_t>(count);
}
