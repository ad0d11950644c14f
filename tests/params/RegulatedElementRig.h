/*
 * Builds a panel over a chromatograph that each test fills itself. Parameter writes and reads go
 * to the row that FindElementParamRow returns for the element's type, so an element is reached
 * directly rather than by its unique number. SetUp wires the chromatograph, clock, board list and
 * panel queue into the panel. The Add helpers then register regulators, thermostats, a capillary
 * injector chain or a power module board. Set and Get build each request from the panel,
 * chromatograph, element, class, row, sub-index, source and slot, so a test chooses who writes and
 * into which slot.
 */
#pragma once

// A panel over a model built by the test, for the tables of elements that hold regulators and thermostats:
// requests go through the element-type dispatch as the panel's parameter access sends them.

#include <gtest/gtest.h>

#include <string>

#include "bus/PowerModule.h"
#include "control/PanelBoardRig.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/ModelRig.h"
#include "params/ElementParams.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"
#include "model/MessageQueue.h"

namespace regulated_rig {

// Source 0 is the panel itself and source 1 the first PC connection.
constexpr ParamSource kPanelSource = 0;
constexpr ParamSource kFirstPc = 1;

class RegulatedElementTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &rig.clock;
        panel.Wiring().deviceList = &boards;
        panel.Wiring().panelQueue = &panelQueue;
    }

    CRegulator* AddRegulator(uint8_t board, uint8_t onBoard, uint8_t channels = 1) {
        auto* regulator = model_rig::Make<CRegulator>(TYPE_REG, 1);
        // The board and the number on the board place the regulator on its board.
        regulator->SetBoardNumber(board);
        regulator->SetNumberOnBoard(onBoard);
        regulator->SetChannelCount(channels);
        chrom.AddRegulator(regulator);
        return regulator;
    }
    CThermostat* AddThermostat(uint8_t heater, float maxTemp = 450.0f, uint16_t subType = 0) {
        auto* thermostat = model_rig::Make<CThermostat>(TYPE_THERM, subType);
        // The heater number and maximum temperature are set before the thermostat is registered.
        thermostat->SetHeaterNumber(heater);
        thermostat->SetMaxTemp(maxTemp);
        chrom.AddThermostat(thermostat);
        return thermostat;
    }
    // The regulator's mode is kept only for the in-port of a capillary injector, and only a channel that
    // controls flow has one: make the regulator such.
    void FeedCapillaryInjector(CRegulator* regulator) {
        regulator->GetGasChannel(0).SetKind(1);
        auto* inPort = model_rig::Make<CInPort>(TYPE_INPORT);
        chrom.AddInPort(inPort);
        // The regulator goes in at position 0 of a new in-port, which then feeds an injector of
        // subtype 1.
        inPort->SetRegulator(0, regulator);
        auto* injector = model_rig::Make<CInjector>(TYPE_INJ, 1);
        chrom.AddInjector(injector);
        injector->SetInPort(inPort);
    }
    // The board is added to the same list the panel was wired to in SetUp.
    CPowerModule& AddPowerModule() { return panel_rig::AddBoard<CPowerModule>(boards, kBoardPowerModule, 0x51); }

    void Set(CElement& element, uint32_t param, uint32_t sub, const ParamValue& value,
             ParamSource source = kPanelSource, uint8_t slot = 0, uint32_t addrClass = 0) {
        const ElementParamRow* row = FindElementParamRow(element.GetType());
        // A type without a row fails the test here. ASSERT_NE also returns from this void helper,
        // so the write is skipped.
        ASSERT_NE(row, nullptr);
        // Writes carry the given address class, whereas reads below always send class 0.
        row->set({panel, chrom, element, addrClass, param, sub, source, slot}, value);
    }
    void SetText(CElement& element, uint32_t param, const char* text, uint32_t sub = 0,
                 ParamSource source = kPanelSource, uint8_t slot = 0) {
        Set(element, param, sub, ParamValue::Text(text), source, slot);
    }
    void SetByte(CElement& element, uint32_t param, uint8_t byte, uint32_t sub = 0,
                 ParamSource source = kPanelSource, uint8_t slot = 0) {
        Set(element, param, sub, ParamValue::Byte(byte), source, slot);
    }
    // What the panel's access answers: the text starts as "0".
    std::string Get(CElement& element, uint32_t param, uint32_t sub = 0, ParamSource source = kPanelSource,
                    uint8_t slot = 0) {
        std::string out(1, '0');
        const ElementParamRow* row = FindElementParamRow(element.GetType());
        // A type with no row, or a row without a getter, leaves the answer at "0".
        if (row != nullptr && row->get != nullptr) {
            row->get({panel, chrom, element, 0, param, sub, source, slot}, out);
        }
        return out;
    }

    // Members are built in this order and destroyed in reverse. The panel therefore goes first,
    // while everything it was wired to still exists.
    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig{1000};
    DeviceList boards;
    PanelQueue panelQueue;
    CChromatograph chrom;
    CPanel panel;
};

}  // namespace regulated_rig
