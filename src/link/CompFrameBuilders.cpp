#include "link/CompFrameBuilders.h"

#include "protocol/LinkFrames.h"
#include "protocol/RegulatorCadrs.h"
#include "protocol/SignalCadr.h"
#include "protocol/StatusCadr.h"
#include "protocol/TextCadr.h"
#include "protocol/ThermostatCadrs.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

void BuildChannelStage(CompBuildContext& c) { CollectChannelStageCadr(c.panel, c.table, c.slot); }
void Status(CompBuildContext& c) { CollectStatusCadr(c.panel, c.table, c.slot, c.connection); }
void Signal(CompBuildContext& c) { CollectSignalCadr(c.panel, c.table, c.connection); }
void Ident(CompBuildContext& c) { CollectIdentCadr(c.panel, c.table, c.slot); }
void Errors(CompBuildContext& c) { CollectErrorsCadr(c.panel, c.table); }
void ConfigEnd(CompBuildContext& c) { CollectConfigEndCadr(c.panel, c.table); }

// Thermostats and regulators: the upload and the change records ask for the working values (method slot 0).
void ThermostatConfig(CompBuildContext& c) {
    if (auto* thermostat = dynamic_cast<CThermostat*>(c.element)) {
        CollectThermostatConfigCadr(c.panel, c.table, *thermostat, c.slot);
    }
}
void ThermostatMethod(CompBuildContext& c) {
    if (auto* thermostat = dynamic_cast<CThermostat*>(c.element)) {
        CollectThermostatMethodCadr(c.panel, c.table, *thermostat, c.slot, METHOD_SLOT_WORK);
    }
}
void RegulatorConfig(CompBuildContext& c) {
    if (auto* regulator = dynamic_cast<CRegulator*>(c.element)) {
        CollectRegulatorConfigCadr(c.panel, c.table, *regulator, c.slot);
    }
}
void RegulatorMethod(CompBuildContext& c) {
    if (auto* regulator = dynamic_cast<CRegulator*>(c.element)) {
        CollectRegulatorMethodCadr(c.panel, c.table, *regulator, c.slot, METHOD_SLOT_WORK);
    }
}

}  // namespace

const std::array<CompBuilderRow, kCompBuilderCount> kCompBuilders = {{
    {CompBuilder::ChannelStage, "CollectChannelStageCadr", BuildChannelStage},
    {CompBuilder::CurrentValues, "CollectCurrentValuesCadr", nullptr},
    {CompBuilder::GasChannel, "CollectGasChannelCadr", nullptr},
    {CompBuilder::DateTime, "CollectDateTimeCadr", nullptr},
    {CompBuilder::Status, "CollectStatusCadr", Status},
    {CompBuilder::Signal, "CollectSignalCadr", Signal},
    {CompBuilder::SignalValues, "CollectSignalValuesCadr", nullptr},
    {CompBuilder::RestoreData, "CollectRestoreDataCadr", nullptr},
    {CompBuilder::FilePart, "CollectFilePartCadr", nullptr},
    {CompBuilder::ExtDevStatus, "CollectExtDevStatusCadr", nullptr},
    {CompBuilder::RegulatorLinks, "CollectRegulatorLinksCadr", nullptr},
    {CompBuilder::RegulatorMethod, "CollectRegulatorMethodCadr", RegulatorMethod},
    {CompBuilder::RegulatorConfig, "CollectRegulatorConfigCadr", RegulatorConfig},
    {CompBuilder::ThermostatConfig, "CollectThermostatConfigCadr", ThermostatConfig},
    {CompBuilder::ThermostatMethod, "CollectThermostatMethodCadr", ThermostatMethod},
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
