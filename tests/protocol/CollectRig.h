/*
 * Shared fixture and helpers for the protocol tests. SetUp registers device names and parameter
 * descriptors, points the table at both dictionaries and wires the panel to the chromatograph, the
 * clock and the board list. It then clears the captured console so each test sees only its own
 * output. Entry and EntryAt copy a table entry into a comparable value, with a printer for failure
 * messages. Entries, ParamNames and CountOf summarise a table or a text.
 */
#pragma once

// A panel with the registered vocabulary over an empty chromatograph, a stepped clock and a board list, and
// one frame table: what the frame builders and the handler of received entries need.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/Device.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "platform/sim/CaptureConsole.h"
#include "protocol/DevTextNames.h"
#include "protocol/ParamDescriptors.h"
#include "protocol/TextCadr.h"

namespace collect_rig {

using model_rig::Make;

// One entry as the tests compare it.
struct Entry {
    std::string devName;
    int32_t devNumber;
    std::string paramName;
    std::string letter;
    std::vector<std::string> values;

    // Defaulted equality compares all five fields, values in order, so EntryAt's result compares
    // directly with a braced Entry.
    bool operator==(const Entry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Entry& e) {
    out << e.devName << "/" << e.devNumber << "/" << e.paramName << "/" << e.letter << "/{";
    for (const std::string& v : e.values) {
        out << "\"" << v << "\" ";
    }
    return out << "}";
}

inline Entry EntryAt(const TextCadrTable& table, size_t position) {
    const TextCadr& cadr = table.Cadr(position);
    Entry entry{cadr.DevName, cadr.DevNumber, cadr.ParamName, cadr.TypeLetter, {}};
    // Only the first ValuesCount values are copied, so unused value slots never take part in a
    // comparison.
    for (uint32_t i = 0; i < cadr.ValuesCount; ++i) {
        entry.values.push_back(cadr.Values[i]);
    }
    return entry;
}

inline std::vector<Entry> Entries(const TextCadrTable& table) {
    std::vector<Entry> out;
    for (size_t i = 0; i < table.CadrCount(); ++i) {
        out.push_back(EntryAt(table, i));
    }
    return out;
}

inline std::vector<std::string> ParamNames(const TextCadrTable& table) {
    std::vector<std::string> out;
    for (size_t i = 0; i < table.CadrCount(); ++i) {
        out.push_back(table.Cadr(i).ParamName);
    }
    return out;
}

// How often `piece` stands in `text`.
inline size_t CountOf(const std::string& text, const std::string& piece) {
    size_t n = 0;
    // Searching again from at + 1 counts overlapping occurrences: "aaa" holds "aa" twice.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++n;
    }
    return n;
}

class CollectRig : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDevTextNames(devNames);
        RegisterParamDescriptors(paramNames);
        panel.Wiring().devNames = &devNames;
        table.SetDictionaries(devNames, paramNames);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &running.clock;
        panel.Wiring().deviceList = &boards;
        // Cleared last, so anything printed during setup is not part of a test's console text.
        console.Clear();
    }

    std::string Name(uint32_t type, uint32_t subType = 0) {
        return GetDevTextName(devNames, type, subType);
    }
    // Fills the table with plain entries up to `count`.
    void FillTable(uint16_t count);

    platform::sim::CaptureConsole console;
    model_rig::RunningClock running;
    DeviceList boards;
    CChromatograph chrom;
    NameDictionary devNames;
    ParamDictionary paramNames;
    CPanel panel;
    TextCadrTable table;
};

inline void CollectRig::FillTable(uint16_t count) {
    // Nothing is removed, so a table already holding count or more entries is left as it is.
    while (table.CadrCount() < count) {
        // Each filler is device "N", parameter "Filler", letter "i" and one value "0". The count
        // is raised only after the entry is filled.
        TextCadr& cadr = NextTextCadr(table);
        cadr.DevName = "N";
        cadr.ParamName = "Filler";
        cadr.TypeLetter = "i";
        AddTextCadrValue(cadr, "0");
        IncTextCadrCount(table);
    }
}

}  // namespace collect_rig
