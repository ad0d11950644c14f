/*
 * Wires a panel to a chromatograph model, a running clock, a device list and a panel queue, and
 * lets tests add regulators, in-ports and injectors to that model. Tests then read and write the
 * elements' rows through SetParametr and GetParametr, which address each element by its unique
 * number. The programme helpers write and read a gas channel's points for one method slot in a
 * plain comparable form. Drain empties one source's change queue so tests can count which
 * addresses were reported. SetUp runs before every test body, so each helper finds the panel
 * already wired and set to one channel.
 */
#pragma once
// A model with an injector fed through an in-port, reached through the panel's parameter access as the PCs,
// the front panel and the files reach it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bus/Device.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/ModelRig.h"
#include "params/ParamAccess.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "model/MessageQueue.h"

namespace inlet_rig {

// Source numbers passed to the parameter access: 0 is the panel, and PCs start at 1.
constexpr ParamSource kPanel = 0;
constexpr ParamSource kFirstPc = 1;

// One programme point in a form tests can list literally and compare with the operator== below,
// e.g. {1.5f, 200, 0.f} is a point at 200 hundredths.
struct Point {
    float value;
    uint32_t time;  // hundredths
    float rate;
};

class InletParamsTest : public ::testing::Test {
protected:
    // All helpers below go through the panel, so its model, clock, device list and queue pointers
    // are set here before any test body runs.
    void SetUp() override {
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &rig.clock;
        panel.Wiring().deviceList = &boards;
        panel.Wiring().panelQueue = &panelQueue;
        panel.SetChannelCount(1);
    }

    // Rows are addressed by this number rather than by the element's pointer.
    static uint32_t Uid(const CElement& element) { return element.GetUniqueNumber(); }

    // Places the regulator at a board and a position on it and registers it with the model so
    // lookups by number can find it; channels defaults to a single gas channel.
    CRegulator* AddRegulator(uint8_t board, uint8_t onBoard, uint8_t channels = 1) {
        auto* regulator = model_rig::Make<CRegulator>(TYPE_REG, 1);
        regulator->SetBoardNumber(board);
        regulator->SetNumberOnBoard(onBoard);
        regulator->SetChannelCount(channels);
        chrom.AddRegulator(regulator);
        return regulator;
    }
    // virtualNumber defaults to 0; the in-port is registered with the model before it is returned.
    CInPort* AddInPort(uint8_t type, uint8_t virtualNumber = 0) {
        auto* inPort = model_rig::Make<CInPort>(TYPE_INPORT, type);
        inPort->SetVirtualNumber(virtualNumber);
        chrom.AddInPort(inPort);
        return inPort;
    }
    // The injector is linked to its in-port before being registered, so the link already exists
    // when the model holds it.
    CInjector* AddInjector(CInPort* inPort, uint8_t columnType = 0) {
        auto* injector = model_rig::Make<CInjector>(TYPE_INJ, columnType);
        injector->SetInPort(inPort);
        chrom.AddInjector(injector);
        return injector;
    }

    // A value written into method slot `slot` by `source`: the unit writes the working slot 0 and the panel's
    // slots 4 and 5 directly, a PC its own copy.
    void Set(const CElement& element, uint32_t param, const ParamValue& value, ParamSource source = kPanel,
             uint32_t sub = 0, uint32_t addrClass = 0) {
        SetParametr(panel, addrClass, Uid(element), param, sub, value, source);
    }
    // Text overload: wraps the string with ParamValue::Text and forwards with the same source,
    // sub-index and class defaults.
    void Set(const CElement& element, uint32_t param, const char* text, ParamSource source = kPanel,
             uint32_t sub = 0, uint32_t addrClass = 0) {
        Set(element, param, ParamValue::Text(text), source, sub, addrClass);
    }
    // Returns GetParametr's result directly; the local string is only the buffer it is given.
    std::string Get(const CElement& element, uint32_t param, ParamSource source = kPanel, uint32_t sub = 0,
                    uint32_t addrClass = 0) {
        std::string out;
        return GetParametr(panel, addrClass, Uid(element), param, sub, out, source);
    }

    // The point count is set first so FindProgramPoint can reach indices 0 to n-1, which the loop
    // then fills with value, time and rate in list order.
    static void SetProgram(CGasChannel& gas, uint8_t slot, const std::vector<Point>& points) {
        gas.SetProgramPointCount(slot, static_cast<uint16_t>(points.size()));
        for (uint16_t i = 0; i < points.size(); ++i) {
            IsoBar* point = gas.FindProgramPoint(slot, i);
            point->SetValue(points[i].value);
            point->GetTime().Set(points[i].time);
            point->SetRate(points[i].rate);
        }
    }
    // Reads the slot back in the same order and form SetProgram takes, so a test can compare the
    // two lists with EXPECT_EQ.
    static std::vector<Point> Program(const CGasChannel& gas, uint8_t slot) {
        std::vector<Point> points;
        for (uint16_t i = 0; i < gas.GetProgramPointCount(slot); ++i) {
            const IsoBar& point = gas.GetProgramPoint(slot, i);
            points.push_back({point.GetValue(), point.GetTime().Get(), point.GetRate()});
        }
        return points;
    }

    // Pops until the source's count reaches zero, so the queue is empty afterwards and a later
    // Drain sees only changes made after this call.
    std::vector<ParamAddress> Drain(uint8_t source) {
        std::vector<ParamAddress> records;
        while (panel.Connections().Changes().Count(source) > 0) {
            records.push_back(panel.Connections().Changes().Pop(source));
        }
        return records;
    }
    // CountOf needs an exact ParamAddress match; CountOfParam below matches only the element
    // number and row, ignoring the other fields.
    static size_t CountOf(const std::vector<ParamAddress>& records, const ParamAddress& address) {
        return static_cast<size_t>(std::count(records.begin(), records.end(), address));
    }
    static size_t CountOfParam(const std::vector<ParamAddress>& records, uint32_t number, uint32_t param) {
        return static_cast<size_t>(std::count_if(records.begin(), records.end(), [&](const ParamAddress& a) {
            return a.Number == number && a.Param == param;
        }));
    }

    // Members are built in declaration order, so the console and clock exist before the model and
    // panel and outlive them.
    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig{1000};
    DeviceList boards;
    PanelQueue panelQueue;
    CChromatograph chrom;
    CPanel panel;
};

// Exact float comparison: a value written by SetProgram and read back by Program compares equal
// only if stored unchanged.
inline bool operator==(const Point& a, const Point& b) {
    return a.value == b.value && a.time == b.time && a.rate == b.rate;
}
// Lets gtest print a Point as {value, time, rate} in failure messages.
inline void PrintTo(const Point& p, std::ostream* os) { *os << "{" << p.value << ", " << p.time << ", " << p.rate << "}"; }

}  // namespace inlet_rig
