/*
 * Shared helpers and a fixture for the panel's command and power-off tests. The free functions
 * read what a panel produced: Drain and DrainMessages empty the change queue and the message queue
 * in pop order, Has and CountOf search the results, and CodeAtOrAbove finds a sensor code by
 * binary search. PanelRig::SetUp builds the simulated card in a per-process temporary folder, a
 * signals board over it, and CExtSignals over the board, then wires the panel to the
 * chromatograph, clock, queue, board list and signals and gives it one channel. Tests then place
 * elements with Add and boards with AddPowerModule, and TearDown undoes the set-up in reverse.
 */
#pragma once

// A panel over a one-channel model with the simulated signals board, a stepped clock and a power-module
// slot, for the command and power-off tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bus/Adapter.h"
#include "bus/PowerModule.h"
#include "model/MessageQueue.h"
#include "instrument/Panel.h"
#include "accessories/ExtDev.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/ModelRig.h"
#include "model/Tap.h"
#include "ui/MenuScreens.h"
#include "platform/BusDevice.h"
#include "platform/FileSystem.h"
#include "platform/Mutex.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimSignalsBoard.h"
#include "platform/sim/SimSystemClock.h"
#include "regulation/Detector.h"
#include "regulation/DetectorSubtype.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "bus/ExtSignals.h"

namespace panel_rig {


using model_rig::Make;

constexpr uint16_t kFromPanel = 0;
// The source Drain reads unless told another.
constexpr uint8_t kPcQueue = 1;

// Pops until the source's count is zero, so the queue is empty afterwards and a later Drain sees
// only changes made since.
inline std::vector<ParamAddress> Drain(CPanel& panel, uint8_t source = kPcQueue) {
    std::vector<ParamAddress> out;
    while (panel.Connections().Changes().Count(source) > 0) {
        out.push_back(panel.Connections().Changes().Pop(source));
    }
    return out;
}

// True when any address matches on all four fields; an empty list gives false.
inline bool Has(const std::vector<ParamAddress>& changes, uint32_t addrClass, uint32_t number, uint32_t param,
         uint32_t sub) {
    for (const ParamAddress& a : changes) {
        if (a.Class == addrClass && a.Number == number && a.Param == param && a.Sub == sub) {
            return true;
        }
    }
    return false;
}

// How often `piece` stands in what the console printed.
inline size_t CountOf(const platform::sim::CaptureConsole& console, const std::string& piece) {
    const std::string text = console.Text();
    size_t n = 0;
    // Each search restarts one character past the last hit, so overlapping pieces all count: "aa"
    // in "aaa" counts twice.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++n;
    }
    return n;
}

// The lowest sensor code whose reading is at least `degrees`.
inline uint32_t CodeAtOrAbove(float degrees) {
    // A lower-bound search over codes 90000 to 200000, which relies on the reading rising with the
    // code. A fresh thermostat per probe holds one reading, so no earlier probe sways it. When the
    // probe reaches `degrees`, high drops to mid and keeps it as a candidate; otherwise low passes
    // it. If no code reaches `degrees`, the result is 200000.
    uint32_t low = 90000;
    uint32_t high = 200000;
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        CThermostat probe;
        probe.AddReading(mid);
        if (probe.GetTemperature() >= degrees) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return low;
}

// Pops every record while any remain and returns them in pop order, leaving the queue empty.
inline std::vector<MessageRecord> DrainMessages(PanelQueue& queue) {
    std::vector<MessageRecord> out;
    while (GetMessageCount(queue) > 0) {
        MessageRecord record;
        out.push_back(PopMessageRecord(queue, record));
    }
    return out;
}

class PanelRig : public ::testing::Test {
protected:
    void SetUp() override {
        // Named by the process id, so parallel test processes do not share a folder; tests of one
        // process reuse the name, and TearDown removes it after each.
        root = std::filesystem::temp_directory_path() / ("panel_rig_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        files = std::make_unique<platform::sim::SimFileSystem>(root.string());
        board = std::make_unique<platform::sim::SimSignalsBoard>(ticks, *files, 1704067200);
        signals = std::make_unique<CExtSignals>(*board, systemClock);
        chrom.SetUniqueNumber(900);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &running.clock;
        panel.Wiring().panelQueue = &messages;
        panel.Wiring().deviceList = &boards;
        panel.Wiring().extSignals = signals.get();
        // Channel(0) below reads the chromatograph the panel was just wired to and given one
        // channel, so this step has to come first.
        panel.SetChannelCount(1);
        Channel(0).SetUniqueNumber(100);
    }
    void TearDown() override {
        // The signals object was built over *board, so it is released first, and both go before
        // the folder they use is removed.
        signals.reset();
        board.reset();
        std::filesystem::remove_all(root);
    }

    CChannel& Channel(uint16_t position) { return chrom.GetChannel(position); }
    // Numbers an element the chromatograph already holds and puts it into a channel.
    template <typename T>
    T& Add(T* element, uint32_t unique, uint16_t channel = 0) {
        // Numbers the element every time but adds it only when the channel lacks it, so a second
        // call renumbers without adding it twice.
        element->SetUniqueNumber(unique);
        if (!Channel(channel).HasElement(element)) {
            Channel(channel).AddElement(element);
        }
        return *element;
    }
    CPowerModule& AddPowerModule(uint32_t equal) {
        // The module talks over a bus device that is absent, guarded by busMutex, with the hub as
        // its adapter; the list owns it, and the returned reference stays valid while the list
        // keeps it, since moving the unique_ptr in the vector does not move the module.
        auto module = std::make_unique<CPowerModule>(bus, 0, busMutex, &hub);
        module->SetType(kBoardPowerModule);
        module->SetEqualNumber(equal);
        CPowerModule& ref = *module;
        boards.push_back(std::move(module));
        return ref;
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock running{1000};
    platform::sim::ManualClock ticks{1000000};
    platform::sim::SimSystemClock systemClock{ticks};
    std::filesystem::path root;
    // The simulated card, with its fault knobs.
    std::unique_ptr<platform::sim::SimFileSystem> files;
    std::unique_ptr<platform::sim::SimSignalsBoard> board;
    std::unique_ptr<CExtSignals> signals;
    platform::AbsentBusDevice bus;
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    CAdapter hub;
    DeviceList boards;
    PanelQueue messages;
    CChromatograph chrom;
    // Declared last, so it is destroyed first, before the clocks, queue, board list and
    // chromatograph it was wired to.
    CPanel panel;
};

}  // namespace panel_rig
