// The table of frame builders in the PC send order, each calling its frame collector.
#include "link/CompFrameBuilders.h"

#include "accessories/ExtDev.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Clapan.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "protocol/CurrentValuesCadr.h"
#include "protocol/ElementCadrs.h"
#include "protocol/ElementCadrsDispatch.h"
#include "protocol/ExtDevStatusCadr.h"
#include "protocol/FilePartCadr.h"
#include "protocol/GasChannelCadr.h"
#include "protocol/InstrumentCadrs.h"
#include "protocol/LinkFrames.h"
#include "protocol/RegulatorCadrs.h"
#include "protocol/RestoreDataCadr.h"
#include "protocol/SignalCadr.h"
#include "protocol/SignalValuesCadr.h"
#include "protocol/StatusCadr.h"
#include "protocol/TextCadr.h"
#include "protocol/ThermostatCadrs.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

// These one-line builders only unpack the context for their collector, and each passes a different
// subset of it: Signal and Errors take no slot, ConfigEnd takes only the table. That is why the
// context carries every field any builder might need.
void BuildChannelStage(CompBuildContext& c) { CollectChannelStageCadr(c.panel, c.table, c.slot); }
void Status(CompBuildContext& c) { CollectStatusCadr(c.panel, c.table, c.slot, c.connection); }
void Signal(CompBuildContext& c) { CollectSignalCadr(c.panel, c.table, c.connection); }
void Ident(CompBuildContext& c) { CollectIdentCadr(c.panel, c.table, c.slot); }
void Errors(CompBuildContext& c) { CollectErrorsCadr(c.panel, c.table); }
void ConfigEnd(CompBuildContext& c) { CollectConfigEndCadr(c.table); }
// The resend flag of the live values is the first pass after a full upload.
void CurrentValues(CompBuildContext& c) {
    // justSentAll is passed through unchanged as a byte, so it arrives as 1 on the first pass
    // after a full upload and 0 otherwise.
    CollectCurrentValuesCadr(c.panel, c.table, c.connection, c.slot, c.justSentAll);
}
void GasChannels(CompBuildContext& c) { CollectGasChannelCadr(c.panel, c.table, c.connection, c.slot); }
void SignalValues(CompBuildContext& c) { CollectSignalValuesCadr(c.panel, c.table, c.slot); }

// The upload and the change records send element method frames with the working values (slot 0).
constexpr uint16_t kSentMethodSlot = 0;

// The element a per-element row hands is of the class the row names: the upload and the change handling pass
// each row the items of its own kind. One of another class (which the caller should exclude) gets no frame
// rather than a wrong one.
template <typename Kind>
Kind* ElementOf(CompBuildContext& c) {
    // dynamic_cast yields null both for a null element and for an element of an unrelated class.
    // One null test in each caller therefore covers both cases.
    return dynamic_cast<Kind*>(c.element);
}

// One element kind's frame pair.
template <typename Kind, uint16_t (*Config)(CPanel&, TextCadrTable&, Kind&, uint16_t)>
void KindConfig(CompBuildContext& c) {
    // The collector's uint16_t result is discarded. Run counts the frames added by comparing the
    // table's entry count before and after instead.
    if (Kind* element = ElementOf<Kind>(c)) {
        Config(c.panel, c.table, *element, c.slot);
    }
}
// This works like KindConfig, except that the method collector also receives kSentMethodSlot (0).
// That slot is the one whose values go out, while c.slot names the connection's own slot.
template <typename Kind, uint16_t (*Method)(CPanel&, TextCadrTable&, Kind&, uint16_t, uint16_t)>
void KindMethod(CompBuildContext& c) {
    if (Kind* element = ElementOf<Kind>(c)) {
        Method(c.panel, c.table, *element, c.slot, kSentMethodSlot);
    }
}

// The configuration or the method frame of an element whose kind the ElementConfig and ElementMethod rows
// serve, built over the element's own class; a kind they do not serve gets none.
class ElementFrame final : public CElementVisitor {
public:
    // The visitor keeps a reference to the context. It lives only on the stack of
    // BuildElementConfig or BuildElementMethod, for one Accept call.
    ElementFrame(CompBuildContext& c, bool method) : c(c), method(method) {}

    // Each override passes its concrete class to Build, so the collector receives a typed
    // reference and no cast is needed.
    void Visit(CTap& e) override { Build<CTap, CollectTapConfigCadr, CollectTapMethodCadr>(e); }
    void Visit(CClapan& e) override { Build<CClapan, CollectClapanConfigCadr, CollectClapanMethodCadr>(e); }
    void Visit(CVaporizer& e) override {
        Build<CVaporizer, CollectVaporizerConfigCadr, CollectVaporizerMethodCadr>(e);
    }
    void Visit(CSingleTherm& e) override {
        Build<CSingleTherm, CollectSingleThermConfigCadr, CollectSingleThermMethodCadr>(e);
    }
    void Visit(CDetector& e) override { Build<CDetector, CollectDetectorConfigCadr, CollectDetectorMethodCadr>(e); }
    void Visit(CGasIndicator& e) override {
        Build<CGasIndicator, CollectGasIndicatorConfigCadr, CollectGasIndicatorMethodCadr>(e);
    }

private:
    // Both collectors for the class are fixed at compile time. The method flag chooses one of them
    // at run time: false for the configuration frame, true for the method frame.
    template <typename Kind, uint16_t (*Config)(CPanel&, TextCadrTable&, Kind&, uint16_t),
              uint16_t (*Method)(CPanel&, TextCadrTable&, Kind&, uint16_t, uint16_t)>
    void Build(Kind& element) {
        if (method) {
            Method(c.panel, c.table, element, c.slot, kSentMethodSlot);
        } else {
            Config(c.panel, c.table, element, c.slot);
        }
    }

    CompBuildContext& c;
    bool method;
};

// A null element adds nothing and leaves the table untouched, so Run reports 0. Otherwise the
// visitor is built with method false.
void BuildElementConfig(CompBuildContext& c) {
    if (c.element != nullptr) {
        ElementFrame frame(c, false);
        c.element->Accept(frame);
    }
}
// This is the same as BuildElementConfig, but the visitor is built with method true, so the
// element's method collector runs.
void BuildElementMethod(CompBuildContext& c) {
    if (c.element != nullptr) {
        ElementFrame frame(c, true);
        c.element->Accept(frame);
    }
}

void RegulatorLinks(CompBuildContext& c) { CollectRegulatorLinksCadr(c.panel, c.table, c.slot); }
// The sender hands every channel, with an emptied table; only a requested restore reads.
void RestoreData(CompBuildContext& c) {
    // Elements that are not channels are skipped by ElementOf. Any non-zero value of
    // IsRestoreRequest counts as a request.
    if (CChannel* channel = ElementOf<CChannel>(c)) {
        if (channel->IsRestoreRequest() != 0) {
            CollectRestoreDataCadr(c.panel, c.table, *channel);
        }
    }
}
// One scheme request sends the download's first part only.
void FilePart(CompBuildContext& c) { CollectFilePartCadr(c.panel, c.table, 0); }

// The instrument's own frames of the full upload and of the periodic send, and one element re-sent.
void Settings(CompBuildContext& c) {
    // When the panel has no chromatograph, no settings frame is built, and Run answers 0 for this
    // row.
    if (CChromatograph* chrom = c.panel.GetChrom()) {
        CollectSettingsCadr(c.panel, c.table, *chrom, c.slot);
    }
}
void Boards(CompBuildContext& c) { CollectBoardsCadr(c.panel, c.table, c.slot); }
void Lists(CompBuildContext& c) { CollectListsCadr(c.panel, c.table, c.slot); }
void DateTime(CompBuildContext& c) { CollectDateTimeCadr(c.panel, c.table, c.slot); }
// This builder ignores c.element. It answers the change named by addrClass and addrNumber instead.
void ElementCadrs(CompBuildContext& c) {
    CollectElementCadrs(c.panel, c.table, c.addrClass, c.addrNumber, c.slot);
}
void BuildExtDevStatus(CompBuildContext& c) {
    // Only an element that really is a CExtDev gets a status frame. It is built for this
    // connection and slot.
    if (CExtDev* device = ElementOf<CExtDev>(c)) {
        CollectExtDevStatusCadr(c.panel, c.table, *device, c.connection, c.slot);
    }
}

}  // namespace

// Rows must stay in the order of CompBuilder. The constructor copies row i into builders_[i], and
// Run indexes by the enum value, never by the row's id field. For example, CompBuilder::DateTime
// is 3, so its row must be the fourth; a row out of place would run the wrong builder under that
// id.
const std::array<CompBuilderRow, kCompBuilderCount> kCompBuilders = {{
    {CompBuilder::ChannelStage, "CollectChannelStageCadr", BuildChannelStage},
    {CompBuilder::CurrentValues, "CollectCurrentValuesCadr", CurrentValues},
    {CompBuilder::GasChannel, "CollectGasChannelCadr", GasChannels},
    {CompBuilder::DateTime, "CollectDateTimeCadr", DateTime},
    {CompBuilder::Status, "CollectStatusCadr", Status},
    {CompBuilder::Signal, "CollectSignalCadr", Signal},
    {CompBuilder::SignalValues, "CollectSignalValuesCadr", SignalValues},
    {CompBuilder::RestoreData, "CollectRestoreDataCadr", RestoreData},
    {CompBuilder::FilePart, "CollectFilePartCadr", FilePart},
    {CompBuilder::ExtDevStatus, "CollectExtDevStatusCadr", BuildExtDevStatus},
    {CompBuilder::RegulatorLinks, "CollectRegulatorLinksCadr", RegulatorLinks},
    {CompBuilder::RegulatorMethod, "CollectRegulatorMethodCadr",
     KindMethod<CRegulator, CollectRegulatorMethodCadr>},
    {CompBuilder::RegulatorConfig, "CollectRegulatorConfigCadr",
     KindConfig<CRegulator, CollectRegulatorConfigCadr>},
    {CompBuilder::ThermostatConfig, "CollectThermostatConfigCadr",
     KindConfig<CThermostat, CollectThermostatConfigCadr>},
    {CompBuilder::ThermostatMethod, "CollectThermostatMethodCadr",
     KindMethod<CThermostat, CollectThermostatMethodCadr>},
    {CompBuilder::InPortConfig, "in-port configuration builder", KindConfig<CInPort, CollectInPortConfigCadr>},
    {CompBuilder::InPortMethod, "in-port method builder", KindMethod<CInPort, CollectInPortMethodCadr>},
    {CompBuilder::ElementCadrs, "CollectElementCadrs", ElementCadrs},
    {CompBuilder::Ident, "CollectIdentCadr", Ident},
    {CompBuilder::ChannelConfig, "CollectChannelConfigCadr", KindConfig<CChannel, CollectChannelConfigCadr>},
    {CompBuilder::ChannelMethod, "CollectChannelMethodCadr", KindMethod<CChannel, CollectChannelMethodCadr>},
    {CompBuilder::Settings, "CollectSettingsCadr", Settings},
    {CompBuilder::Boards, "CollectBoardsCadr", Boards},
    {CompBuilder::Lists, "CollectListsCadr", Lists},
    {CompBuilder::ElementConfig, "CollectConfigCadr", BuildElementConfig},
    {CompBuilder::ElementMethod, "CollectMethodCadr", BuildElementMethod},
    {CompBuilder::InjectorConfig, "injector configuration builder", KindConfig<CInjector, CollectInjectorConfigCadr>},
    {CompBuilder::InjectorMethod, "injector method builder", KindMethod<CInjector, CollectInjectorMethodCadr>},
    {CompBuilder::ExtDevConfig, "accessory configuration builder", KindConfig<CExtDev, CollectExtDevConfigCadr>},
    {CompBuilder::ExtDevMethod, "accessory method builder", KindMethod<CExtDev, CollectExtDevMethodCadr>},
    {CompBuilder::Errors, "CollectErrorsCadr", Errors},
    {CompBuilder::ConfigEnd, "CollectConfigEndCadr", ConfigEnd},
}};

// Every row in kCompBuilders has a builder, so after construction IsBuilt is true for each id
// until Set replaces one, possibly with null.
CompBuilders::CompBuilders() {
    for (size_t i = 0; i < kCompBuilderCount; ++i) {
        builders_[i] = kCompBuilders[i].build;
    }
}

// The answer is the growth of the table's entry count. For example, 5 entries before and 8 after
// gives 3. A null builder returns 0 without touching the table.
uint16_t CompBuilders::Run(CompBuilder id, CompBuildContext& context) const {
    const CompFrameBuilder build = builders_[static_cast<size_t>(id)];
    if (build == nullptr) {
        return 0;
    }
    // The count is sampled before the call because the table may already hold other builders'
    // entries for this connection.
    const uint16_t before = context.table.CadrCount();
    build(context);
    return static_cast<uint16_t>(context.table.CadrCount() - before);
}
