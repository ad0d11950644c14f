// The counters file's writer and reader: wear counters by element, matched back by number and board.
#include "files/CountersFile.h"

#include <string>
#include <string_view>
#include <utility>

#include "files/ArchsFolder.h"
#include "files/IniText.h"
#include "files/IniWriter.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Tap.h"
#include "params/ParamValue.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

// This one path is both written by SaveCountersFile and read by ReadCountersFile.
constexpr const char* kCountersFile = "/mnt/mmc/Archs/3.ini";
// These parameter numbers are passed to ArchsParamText to print the key each section is matched
// back by. Taps and valves use one, detectors another, and thermostats and regulators share the
// third.
constexpr uint32_t kCntParamPhysicalNumber = 190;
constexpr uint32_t kCntParamBoardUnique = 136;
constexpr uint32_t kCntParamPhysWithBoard = 636;
// Only detectors of this subtype have their switch counter written and read.
constexpr uint16_t kCntPidSubtype = 2;

// Counters are unsigned in the model and "%d" in the file; a counter past 2^31 comes back through atoi's
// low word as the same bits.
long CntSigned(uint32_t value) { return static_cast<int32_t>(value); }

// Returns null unless the subtype matches and the detector really is a CPID. The dynamic_cast
// yields null for any other dynamic type.
CSwitcher* CntPidSwitcher(CDetector& detector) {
    return detector.GetSubType() == kCntPidSubtype ? dynamic_cast<CPID*>(&detector) : nullptr;
}

// ---- writing ----

void WriteCntTaps(IniWriter& w, CChromatograph& chrom, CPanel& panel) {
    // Marks the physical numbers held by current taps. A tap numbered at or past kTapCounterCount
    // is still written but is not marked.
    bool present[CPanel::kTapCounterCount] = {};
    for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
        CTap* tap = chrom.GetTap(i);
        if (tap == nullptr) {
            continue;
        }
        if (tap->GetPhysicalNumber() < CPanel::kTapCounterCount) {
            present[tap->GetPhysicalNumber()] = true;
        }
        w.Section("TAP");
        w.Key("PhysicalNumber", ArchsParamText(panel, tap->GetUniqueNumber(), kCntParamPhysicalNumber));
        w.Number("Counter", CntSigned(tap->GetCounter()));
        w.End();
    }
    // Every kept count of a missing tap goes back, so a tap that is refitted later finds its wear again.
    for (uint8_t p = 0; p < CPanel::kTapCounterCount; ++p) {
        // For example, with taps at physical numbers 0 and 2 and a kept count of 57 for number 1,
        // a third TAP section is written with PhysicalNumber 1 and Counter 57. Kept counts of zero
        // are not written.
        if (!present[p] && panel.Records().GetTapCounter(p) != 0) {
            w.Section("TAP");
            w.Number("PhysicalNumber", p);
            w.Number("Counter", panel.Records().GetTapCounter(p));
            w.End();
        }
    }
}

void WriteCntValves(IniWriter& w, CChromatograph& chrom, CPanel& panel) {
    // Valves follow the same pattern as taps: current valves first, then non-zero kept counts for
    // numbers no current valve holds.
    bool present[CPanel::kValveCounterCount] = {};
    for (uint16_t i = 0; i < chrom.GetClapansCount(); ++i) {
        CClapan* valve = chrom.GetClapan(i);
        if (valve == nullptr) {
            continue;
        }
        if (valve->GetPhysicalNumber() < CPanel::kValveCounterCount) {
            present[valve->GetPhysicalNumber()] = true;
        }
        w.Section("VALVE");
        w.Key("PhysicalNumber", ArchsParamText(panel, valve->GetUniqueNumber(), kCntParamPhysicalNumber));
        w.Number("Counter", CntSigned(valve->GetCounter()));
        w.End();
    }
    for (uint8_t p = 0; p < CPanel::kValveCounterCount; ++p) {
        if (!present[p] && panel.Records().GetValveCounter(p) != 0) {
            w.Section("VALVE");
            w.Number("PhysicalNumber", p);
            w.Number("Counter", panel.Records().GetValveCounter(p));
            w.End();
        }
    }
}

// Only detectors accepted by CntPidSwitcher get a section. The kept records then add counts for
// boards with no matching detector now.
void WriteCntDetectors(IniWriter& w, CChromatograph& chrom, CPanel& panel) {
    for (uint16_t i = 0; i < chrom.GetDetectorsCount(); ++i) {
        CDetector* detector = chrom.GetDetector(i);
        CSwitcher* switcher = detector != nullptr ? CntPidSwitcher(*detector) : nullptr;
        if (switcher == nullptr) {
            continue;
        }
        w.Section("DETECTOR");
        w.Key("UniqueNumber", ArchsParamText(panel, static_cast<CElement&>(*detector).GetUniqueNumber(),
                                             kCntParamBoardUnique));
        w.Number("Counter", CntSigned(switcher->GetCounter()));
        w.End();
    }
    // Entries with a zero board number or a zero count are skipped. An entry is also skipped when
    // any current detector, of any subtype, reports that number from GetUniqueNumber.
    for (uint8_t k = 0; k < CPanel::kMaxKeptDetectorCounters; ++k) {
        const KeptDetectorCounter& kept = panel.Records().GetKeptDetectorCounter(k);
        if (kept.BoardUniqueNumber == 0 || kept.Counter == 0) {
            continue;
        }
        bool present = false;
        for (uint16_t i = 0; i < chrom.GetDetectorsCount() && !present; ++i) {
            const CDetector* detector = chrom.GetDetector(i);
            present = detector != nullptr && detector->GetUniqueNumber() == kept.BoardUniqueNumber;
        }
        if (present) {
            continue;
        }
        w.Section("DETECTOR");
        // The board number is printed signed, like the counters.
        w.Number("UniqueNumber", CntSigned(kept.BoardUniqueNumber));
        w.Number("Counter", kept.Counter);
        w.End();
    }
}

// Only cool-table rows with a non-zero Cool column are written, so the reader leaves the other
// rows as they were. Regulators write every row of gas channel 0's DAC table.
void WriteCntTables(IniWriter& w, CChromatograph& chrom, CPanel& panel) {
    for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
        CThermostat* thermostat = chrom.GetThermostat(i);
        if (thermostat == nullptr) {
            continue;
        }
        w.Section("THERMOSTAT");
        w.Key("PhysicalNumberWithBoard",
              ArchsParamText(panel, thermostat->GetUniqueNumber(), kCntParamPhysWithBoard));
        for (uint8_t row = 0; row < CThermostat::kCoolTableSize; ++row) {
            if (thermostat->GetCoolTableCool(row) == 0) {
                continue;
            }
            // For example, row 3 with a non-zero Cool gives the keys CoolTableValue3 through
            // CoolTableWeight3.
            const std::string n = std::to_string(row);
            w.Number("CoolTableValue" + n, thermostat->GetCoolTableValue(row));
            w.Number("CoolTableDiff" + n, thermostat->GetCoolTableDiff(row));
            w.Number("CoolTableKoef" + n, thermostat->GetCoolTableKoef(row));
            w.Number("CoolTableCool" + n, thermostat->GetCoolTableCool(row));
            w.Number("CoolTableWeight" + n, thermostat->GetCoolTableWeight(row));
        }
        w.End();
    }
    for (uint16_t i = 0; i < chrom.GetRegulatorsCount(); ++i) {
        CRegulator* regulator = chrom.GetRegulator(i);
        if (regulator == nullptr) {
            continue;
        }
        w.Section("REGULATOR");
        w.Key("PhysicalNumberWithBoard", ArchsParamText(panel, static_cast<CElement&>(*regulator).GetUniqueNumber(),
                                                        kCntParamPhysWithBoard));
        const CGasChannel& gas = regulator->GetGasChannel(0);
        for (uint8_t row = 0; row < CGasChannel::kDacTableSize; ++row) {
            const std::string n = std::to_string(row);
            w.Number("DACTableValue" + n, CntSigned(gas.GetDacTableValue(row)));
            w.Number("DACTableDAC" + n, CntSigned(gas.GetDacTableDac(row)));
            w.Number("DACTableWeight" + n, CntSigned(gas.GetDacTableWeight(row)));
        }
        w.End();
    }
}

// ---- reading ----

enum class CntSection { Other, Channel, Tap, Valve, Detector, Thermostat, Regulator };

// Matching is exact and case-sensitive. Unknown names map to Other, whose keys the reader ignores.
CntSection CntSectionOf(std::string_view name) {
    static constexpr struct {
        std::string_view name;
        CntSection section;
    } kSections[] = {
        {"CHANNEL", CntSection::Channel},       {"TAP", CntSection::Tap},
        {"VALVE", CntSection::Valve},           {"DETECTOR", CntSection::Detector},
        {"THERMOSTAT", CntSection::Thermostat}, {"REGULATOR", CntSection::Regulator},
    };
    for (const auto& row : kSections) {
        if (row.name == name) {
            return row.section;
        }
    }
    return CntSection::Other;
}

// The row of a table key: the whole number after its column's name (a row past the table is dropped rather
// than wrapped onto another row).
bool CntRow(std::string_view key, std::string_view column, uint32_t limit, uint8_t& row) {
    // Returns false when the key is not this column followed by a number, or the number is past
    // `limit`; `row` is left unchanged then. For example, with limit 10, CoolTableValue12 is
    // rejected.
    uint32_t index = 0;
    if (!IniEntryIndex(key, column, index) || index >= limit) {
        return false;
    }
    row = static_cast<uint8_t>(index);
    return true;
}

// Applies the counters file line by line as a small state machine. A section header picks the
// handler and clears that section's target element. Within a section, the matching key (start
// number, physical number, unique number or number with board) must come before Counter or table
// keys, as the writer orders them.
class CntReader {
public:
    CntReader(CChromatograph& chrom, CPanel& panel) : chrom_(chrom), panel_(panel) {}

    void Line(std::string_view line) {
        std::string_view key;
        std::string_view value;
        // Key/value parsing is tried first. A line that is neither a key nor a section header is
        // ignored.
        if (IniParseKeyValue(line, key, value)) {
            Key(key, value);
            return;
        }
        std::string_view name;
        if (IniParseSection(line, name)) {
            section_ = CntSectionOf(name);
            switch (section_) {
            // Clearing the target keeps a section that lacks its matching key from writing into
            // the previous section's element.
            case CntSection::Channel: channel_ = nullptr; break;
            case CntSection::Tap: tap_ = nullptr; tapNumber_ = 0; break;
            case CntSection::Valve: valve_ = nullptr; valveNumber_ = 0; break;
            case CntSection::Detector: detector_ = nullptr; detectorUnique_ = 0; break;
            case CntSection::Thermostat: thermostat_ = nullptr; break;
            case CntSection::Regulator: regulator_ = nullptr; break;
            case CntSection::Other: break;
            }
        }
    }

private:
    void Key(std::string_view key, std::string_view value) {
        switch (section_) {
        case CntSection::Channel: ChannelKey(key, value); break;
        case CntSection::Tap: TapKey(key, value); break;
        case CntSection::Valve: ValveKey(key, value); break;
        case CntSection::Detector: DetectorKey(key, value); break;
        case CntSection::Thermostat: ThermostatKey(key, value); break;
        case CntSection::Regulator: RegulatorKey(key, value); break;
        case CntSection::Other: break;
        }
    }

    // Channels keep no panel record, so a Counter is applied only when a channel with that start
    // number was found.
    void ChannelKey(std::string_view key, std::string_view value) {
        if (key == "StartNumber") {
            const uint8_t n = IniByteValue(value);
            channel_ = chrom_.GetChannelByStartNumber(n);
            if (channel_ != nullptr) {
                platform::Con().Printf("Channel finded (number = %d) tempNumber = %u\n", n,
                                       channel_->GetUniqueNumber());
            } else {
                platform::Con().Printf("Channel don't finded (number = %d)\n", n);
            }
        } else if (key == "Counter" && channel_ != nullptr) {
            channel_->SetCounter(static_cast<uint32_t>(IniNumber(value)));
        }
    }

    void TapKey(std::string_view key, std::string_view value) {
        if (key == "PhysicalNumber") {
            // The number is kept even when no tap is found, so the count can still be stored in
            // the panel records under it. A Counter that comes before any PhysicalNumber is stored
            // under 0, the value set when the section began.
            tapNumber_ = IniByteValue(value);
            tap_ = chrom_.GetTapByPhysNumber(tapNumber_);
            Found("Tap", tapNumber_, tap_ != nullptr ? tap_->GetUniqueNumber() : 0, tap_ != nullptr);
        } else if (key == "Counter") {
            // Parsing signed and then converting to unsigned undoes CntSigned; for example, -1 in
            // the file becomes 0xFFFFFFFF.
            const auto counter = static_cast<int32_t>(IniNumber(value));
            if (tap_ != nullptr) {
                tap_->SetCounter(static_cast<uint32_t>(counter));
            }
            // The panel record is updated whether or not the tap exists, which is what lets
            // WriteCntTaps write the count back later.
            panel_.Records().SetTapCounter(tapNumber_, counter);
        }
    }

    void ValveKey(std::string_view key, std::string_view value) {
        if (key == "PhysicalNumber") {
            valveNumber_ = IniByteValue(value);
            valve_ = chrom_.GetClapanByPhysNumber(valveNumber_);
            Found("Valve", valveNumber_, valve_ != nullptr ? valve_->GetUniqueNumber() : 0, valve_ != nullptr);
        } else if (key == "Counter") {
            const auto counter = static_cast<int32_t>(IniNumber(value));
            if (valve_ != nullptr) {
                valve_->SetCounter(static_cast<uint32_t>(counter));
            }
            panel_.Records().SetValveCounter(valveNumber_, counter);
        }
    }

    // Only a photo-ionisation detector counts its switchings; every count is kept by board, so one whose
    // board is missing now is written back.
    void DetectorKey(std::string_view key, std::string_view value) {
        if (key == "UniqueNumber") {
            // The detector is looked up by its board's unique number. detectorUnique_ is kept even
            // when no detector is found, so the count can still be added to the kept records
            // below.
            detectorUnique_ = ArchsLowWord(value);
            detector_ = chrom_.GetDetectorByBoardUniqueNumber(detectorUnique_);
            if (detector_ != nullptr) {
                platform::Con().Printf("Detector finded (number = %u) tempNumber = %u\n", detectorUnique_,
                                       static_cast<CElement&>(*detector_).GetUniqueNumber());
            } else {
                platform::Con().Printf("Detector don't finded (number = %u)\n", detectorUnique_);
            }
        } else if (key == "Counter") {
            const auto counter = static_cast<int32_t>(IniNumber(value));
            // The counter goes into the model only when the found detector passes CntPidSwitcher.
            if (CSwitcher* switcher = detector_ != nullptr ? CntPidSwitcher(*detector_) : nullptr) {
                switcher->SetCounter(static_cast<uint32_t>(counter));
            }
            // Every count read is added to the kept records under the board number, whether or not
            // a detector was found.
            panel_.Records().AddKeptDetectorCounter(detectorUnique_, counter);
        }
    }

    void ThermostatKey(std::string_view key, std::string_view value) {
        if (key == "PhysicalNumberWithBoard") {
            // The value is truncated to 16 bits for the lookup. Table keys before this key, or
            // after a lookup that found nothing, are ignored.
            thermostat_ = chrom_.GetThermByPhysNumberWithBoard(static_cast<uint16_t>(IniNumber(value)));
            return;
        }
        if (thermostat_ == nullptr) {
            return;
        }
        // The value is parsed before the column is known; a key that matches no column is parsed
        // and then dropped.
        const auto v = static_cast<int32_t>(IniNumber(value));
        const uint32_t rows = CThermostat::kCoolTableSize;
        uint8_t row = 0;
        if (CntRow(key, "CoolTableValue", rows, row)) {
            thermostat_->SetCoolTableValue(row, v);
        } else if (CntRow(key, "CoolTableDiff", rows, row)) {
            thermostat_->SetCoolTableDiff(row, v);
        } else if (CntRow(key, "CoolTableKoef", rows, row)) {
            thermostat_->SetCoolTableKoef(row, v);
        } else if (CntRow(key, "CoolTableCool", rows, row)) {
            thermostat_->SetCoolTableCool(row, v);
        } else if (CntRow(key, "CoolTableWeight", rows, row)) {
            thermostat_->SetCoolTableWeight(row, v);
        }
    }

    void RegulatorKey(std::string_view key, std::string_view value) {
        if (key == "PhysicalNumberWithBoard") {
            regulator_ = chrom_.GetRegByPhysNumberWithBoard(static_cast<uint16_t>(IniNumber(value)));
            return;
        }
        if (regulator_ == nullptr) {
            return;
        }
        // Only gas channel 0 is read, the same one the writer uses.
        CGasChannel& gas = regulator_->GetGasChannel(0);
        const auto v = static_cast<uint32_t>(static_cast<int32_t>(IniNumber(value)));
        const uint32_t rows = CGasChannel::kDacTableSize;
        uint8_t row = 0;
        if (CntRow(key, "DACTableValue", rows, row)) {
            gas.SetDacTableValue(row, v);
        } else if (CntRow(key, "DACTableDAC", rows, row)) {
            gas.SetDacTableDac(row, v);
        } else if (CntRow(key, "DACTableWeight", rows, row)) {
            gas.SetDacTableWeight(row, v);
        }
    }

    // Logs whether the element with physical number `n` was found and, if so, its unique number.
    static void Found(const char* kind, uint8_t n, uint32_t unique, bool found) {
        if (found) {
            platform::Con().Printf("%s finded (number = %d) tempNumber = %u\n", kind, n, unique);
        } else {
            platform::Con().Printf("%s don't finded (number = %d)\n", kind, n);
        }
    }

    CChromatograph& chrom_;
    CPanel& panel_;
    // Starting at Other means keys before the first section header are ignored.
    CntSection section_ = CntSection::Other;
    CChannel* channel_ = nullptr;
    CTap* tap_ = nullptr;
    // Holds the number last read in a TAP section, which is where the panel records store that
    // section's Counter.
    uint8_t tapNumber_ = 0;
    CClapan* valve_ = nullptr;
    uint8_t valveNumber_ = 0;
    CDetector* detector_ = nullptr;
    uint32_t detectorUnique_ = 0;
    CThermostat* thermostat_ = nullptr;
    CRegulator* regulator_ = nullptr;
};

}  // namespace

// With no chromatograph, calls `done` with false and returns false without writing. Otherwise it
// writes ARCH, channels, taps, valves, detectors, thermostats and regulators in that order,
// returns WriteIniFile's result, and calls `done` from WriteIniFile's callback with whether the
// file was written.
bool SaveCountersFile(const platform::FileSystem& files, CPanel& panel, SaveDone done) {
    platform::Console& con = platform::Con();
    con.Print("SaveCounters:RUN\n");
    CChromatograph* chrom = panel.GetChrom();
    if (chrom == nullptr) {
        con.Print("SaveCounters don't saved: Data empty\n");
        if (done) {
            done(false);
        }
        return false;
    }
    con.Print("Open file\n");
    con.Print("Write starting...\n");
    IniWriter w;
    w.Section("ARCH");
    // The Name key matches the file name at the end of kCountersFile.
    w.Key("Name", "3.ini");
    w.End();
    for (uint16_t i = 0; i < chrom->GetChannelsCount(); ++i) {
        CChannel& channel = chrom->GetChannel(i);
        w.Section("CHANNEL");
        w.Number("StartNumber", channel.GetStartNumber());
        w.Number("Counter", CntSigned(channel.GetCounter()));
        w.End();
    }
    WriteCntTaps(w, *chrom, panel);
    WriteCntValves(w, *chrom, panel);
    WriteCntDetectors(w, *chrom, panel);
    WriteCntTables(w, *chrom, panel);
    // "Finished" once the file has landed, where the save is over.
    return WriteIniFile(files, panel, kArchsDir, kCountersFile, w.Text(), kArchsFileNotOpened, 0664,
                        [done = std::move(done)](bool written) {
                            platform::Con().Print("SaveCounters: Finished\n");
                            if (done) {
                                done(written);
                            }
                        });
}

// Returns without changing anything when the file cannot be read. Otherwise every line goes
// through one CntReader, which updates the chromatograph and the panel records as it goes; no
// result is returned.
void ReadCountersFile(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel) {
    platform::Console& con = platform::Con();
    con.Print("ReadCounters:RUN\n");
    con.Print("Open file\n");
    std::string content;
    if (!ReadUnitFile(files, kCountersFile, content)) {
        return;
    }
    CntReader reader(chromatograph, panel);
    for (std::string_view line : IniSplitLines(content)) {
        reader.Line(line);
    }
    // A file that ends with its line feed gives one more read that finds nothing.
    if (content.empty() || content.back() == '\n') {
        con.Print("ReadCounters: fgets NULL\n");
    }
    con.Print("ReadCounters: Finished\n");
}
