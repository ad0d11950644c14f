#include "link/CompFrameBuilders.h"

#include "protocol/CurrentValuesCadr.h"
#include "protocol/GasChannelCadr.h"
#include "protocol/LinkFrames.h"
#include "protocol/SignalCadr.h"
#include "protocol/SignalValuesCadr.h"
#include "protocol/StatusCadr.h"
#include "protocol/TextCadr.h"

namespace {

void BuildChannelStage(CompBuildContext& c) { CollectChannelStageCadr(c.panel, c.table, c.slot); }
void Status(CompBuildContext& c) { CollectStatusCadr(c.panel, c.table, c.slot, c.connection); }
void Signal(CompBuildContext& c) { CollectSignalCadr(c.panel, c.table, c.connection); }
void Ident(CompBuildContext& c) { CollectIdentCadr(c.panel, c.table, c.slot); }
void Errors(CompBuildContext& c) { CollectErrorsCadr(c.panel, c.table); }
void ConfigEnd(CompBuildContext& c) { CollectConfigEndCadr(c.panel, c.table); }
// The resend flag of the live values is the first pass after a full upload.
void CurrentValues(CompBuildContext& c) {
    CollectCurrentValuesCadr(c.panel, c.table, c.connection, c.slot, c.justSentAll);
}
void GasChannels(CompBuildContext& c) { CollectGasChannelCadr(c.panel, c.table, c.connection, c.slot); }
void SignalValues(CompBuildContext& c) { CollectSignalValuesCadr(c.panel, c.table, c.slot); }

}  // namespace

const std::array<CompBuilderRow, kCompBuilderCount> kCompBuilders = {{
    {CompBuilder::ChannelStage, "CollectChannelStageCadr", BuildChannelStage},
    {CompBuilder::CurrentValues, "CollectCurrentValuesCadr", CurrentValues},
    {CompBuilder::GasChannel, "CollectGasChannelCadr", GasChannels},
    {CompBuilder::DateTime, "CollectDateTimeCadr", nullptr},
    {CompBuilder::Status, "CollectStatusCadr", Status},
    {CompBuilder::Signal, "CollectSignalCadr", Signal},
    {CompBuilder::SignalValues, "CollectSignalValuesCadr", SignalValues},
    {CompBuilder::RestoreData, "CollectRestoreDataCadr", nullptr},
    {CompBuilder::FilePart, "CollectFilePartCadr", nullptr},
    {CompBuilder::ExtDevStatus, "CollectExtDevStatusCadr", nullptr},
    {CompBuilder::RegulatorLinks, "CollectRegulatorLinksCadr", nullptr},
    {CompBuilder::RegulatorMethod, "regulator method builder", nullptr},
    {CompBuilder::RegulatorConfig, "regulator configuration builder", nullptr},
    {CompBuilder::ThermostatConfig, "thermostat configuration builder", nullptr},
    {CompBuilder::ThermostatMethod, "thermostat method builder", nullptr},
    {CompBuilder::InPortConfig, "in-port configuration builder", nullptr},
    {CompBuilder::InPortMethod, "in-port method builder", nullptr},
    {CompBuilder::ElementCadrs, "CollectElementCadrs", nullptr},
    {CompBuilder::Ident, "CollectIdentCadr", Ident},
    {CompBuilder::ChannelConfig, "CollectChannelConfigCadr", nullptr},
    {CompBuilder::ChannelMethod, "CollectChannelMethodCadr", nullptr},
    {CompBuilder::Settings, "CollectSettingsCadr", nullptr},
    {CompBuilder::Boards, "CollectBoardsCadr", nullptr},
    {CompBuilder::Lists, "CollectListsCadr", nullptr},
    {CompBuilder::ElementConfig, "CollectConfigCadr", nullptr},
    {CompBuilder::ElementMethod, "CollectMethodCadr", nullptr},
    {CompBuilder::InjectorConfig, "injector configuration builder", nullptr},
    {CompBuilder::InjectorMethod, "injector method builder", nullptr},
    {CompBuilder::ExtDevConfig, "accessory configuration builder", nullptr},
    {CompBuilder::ExtDevMethod, "accessory method builder", nullptr},
    {CompBuilder::Errors, "CollectErrorsCadr", Errors},
    {CompBuilder::ConfigEnd, "CollectConfigEndCadr", ConfigEnd},
}};

CompBuilders::CompBuilders() {
    for (size_t i = 0; i < kCompBuilderCount; ++i) {
        builders_[i] = kCompBuilders[i].build;
    }
}

uint16_t CompBuilders::Run(CompBuilder id, CompBuildContext& context) const {
    const CompFrameBuilder build = builders_[static_cast<size_t>(id)];
    if (build == nullptr) {
        return 0;
    }
    const uint16_t before = context.table.CadrCount();
    build(context);
    return static_cast<uint16_t>(context.table.CadrCount() - before);
}
