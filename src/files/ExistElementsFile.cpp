// The existing-elements file's sections: board elements written and read back by kind.
#include "files/ExistElementsFile.h"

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
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"
#include "services/NameDictionary.h"

namespace {

constexpr const char* kExistElementsFile = "/mnt/mmc/Archs/4.ini";

// Each section with the element type its entries name; only detectors carry a subtype.
struct ExistSection {
    std::string_view name;
    uint16_t type;
};
// The reader compares a trimmed section name with these names exactly. A section that is not
// listed (the "ARCH" header among them) leaves no kind selected, so its keys are dropped until the
// next listed section.
constexpr ExistSection kExistSections[] = {
    {"TAP", TYPE_TAP}, {"VALVE", TYPE_CLAPAN}, {"DETECTOR", TYPE_DET}, {"THERMOSTAT", TYPE_THERM}, {"REGULATOR", TYPE_REG},
};

// Each element gets a section of its own, so the file holds one [TAP] section per tap. End closes
// it before the next section starts.
void WriteExistEntry(IniWriter& w, std::string_view section, CElement& element) {
    w.Section(section);
    w.Number("CompNumber", element.GetCompNumber());
    w.End();
}

// Takes the file one line at a time. It keeps the kind of the current section and, inside a
// detector section, the last SubType read, because a detector's CompNumber is looked up by both.
class ExistReader {
public:
    ExistReader(CChromatograph& chrom, CPanel& panel) : chrom_(chrom), panel_(panel) {}

    void Line(std::string_view line) {
        std::string_view key;
        std::string_view value;
        // The key test comes first, so a line holding both '=' and brackets is read as a key line.
        if (IniParseKeyValue(line, key, value)) {
            Key(key, value);
            return;
        }
        std::string_view name;
        if (IniParseSection(line, name)) {
            // A new section always clears the previous kind and subtype, so one detector's subtype
            // never carries over to the next detector.
            section_ = nullptr;
            for (const ExistSection& section : kExistSections) {
                if (section.name == name) {
                    section_ = &section;
                }
            }
            subType_ = 0;
        }
    }

private:
    void Key(std::string_view key, std::string_view value) {
        if (section_ == nullptr) {
            return;
        }
        // SubType must come before CompNumber in its section, as the save writes it; a SubType
        // after it changes nothing for that element.
        if (section_->type == TYPE_DET && key == "SubType") {
            subType_ = static_cast<uint16_t>(IniNumber(value));
        } else if (key == "CompNumber") {
            // Only the low byte of the number is used: CompNumber=300 looks up component 44.
            const uint8_t number = IniByteValue(value);
            // Kinds other than detectors are always looked up with subtype 0, whatever SubType
            // lines they hold.
            const uint16_t subType = section_->type == TYPE_DET ? subType_ : 0;
            if (CElement* element = chrom_.GetElementByType(section_->type, subType, number)) {
                element->SetExist();
                return;
            }
            // The PCs find a lost element by its short name: a kind without one could not be named to them.
            std::string name;
            // Without a short name for the kind, the missing element is dropped without a record.
            if (panel_.GetDevNames().GetName(DevNameKey{section_->type, subType}, name)) {
                panel_.Records().AddLostElement(name, number, 0);
            }
        }
    }

    CChromatograph& chrom_;
    CPanel& panel_;
    const ExistSection* section_ = nullptr;
    uint16_t subType_ = 0;
};

}  // namespace

// With no chromatograph it answers false and calls done(false) at once. Otherwise it answers what
// WriteIniFile answers, and done learns later whether the text was written.
bool SaveExistElementsFile(const platform::FileSystem& files, CPanel& panel, SaveDone done) {
    platform::Console& con = platform::Con();
    con.Print("SaveExistElements:RUN\n");
    CChromatograph* chrom = panel.GetChrom();
    if (chrom == nullptr) {
        con.Print("SaveExistElements don't saved: Data empty\n");
        if (done) {
            done(false);
        }
        return false;
    }
    con.Print("Open file\n");
    con.Print("Write starting...\n");
    IniWriter w;
    // A header naming the file; the reader skips it, since "ARCH" is not among the known sections.
    w.Section("ARCH");
    w.Key("Name", "4.ini");
    w.End();
    // Virtual taps are made by hand and are never reported lost: only the board's taps are recorded.
    for (uint16_t i = 0; i < chrom->GetTapsCount(); ++i) {
        if (CTap* tap = chrom->GetTap(i); tap != nullptr && tap->GetVirtualType() == TAP_BOARD) {
            WriteExistEntry(w, "TAP", *tap);
        }
    }
    for (uint16_t i = 0; i < chrom->GetClapansCount(); ++i) {
        if (CClapan* valve = chrom->GetClapan(i)) {
            WriteExistEntry(w, "VALVE", *valve);
        }
    }
    for (uint16_t i = 0; i < chrom->GetDetectorsCount(); ++i) {
        if (CDetector* detector = chrom->GetDetector(i)) {
            // Detectors are written here rather than through WriteExistEntry because their SubType
            // line has to come before CompNumber for the reader.
            w.Section("DETECTOR");
            w.Number("SubType", detector->GetSubType());
            w.Number("CompNumber", static_cast<CElement&>(*detector).GetCompNumber());
            w.End();
        }
    }
    for (uint16_t i = 0; i < chrom->GetThermostatsCount(); ++i) {
        if (CThermostat* thermostat = chrom->GetThermostat(i)) {
            WriteExistEntry(w, "THERMOSTAT", *thermostat);
        }
    }
    for (uint16_t i = 0; i < chrom->GetRegulatorsCount(); ++i) {
        if (CRegulator* regulator = chrom->GetRegulator(i)) {
            WriteExistEntry(w, "REGULATOR", *regulator);
        }
    }
    // "Finished" once the file has landed, where the save is over.
    return WriteIniFile(files, panel, kArchsDir, kExistElementsFile, w.Text(), kArchsFileNotOpened, 0664,
                        [done = std::move(done)](bool written) {
                            // This wrapper runs once WriteIniFile reports its result, so
                            // "Finished" is printed after the file is handled, not when the text
                            // is built.
                            platform::Con().Print("SaveExistElements: Finished\n");
                            if (done) {
                                done(written);
                            }
                        });
}

void ReadExistElementsFile(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel) {
    platform::Console& con = platform::Con();
    con.Print("ReadExistElements:RUN\n");
    con.Print("Open file\n");
    std::string content;
    // On a missing or unreadable file no element is marked as existing and none is put on the lost
    // list.
    if (!ReadUnitFile(files, kExistElementsFile, content)) {
        return;  // nothing recorded yet: every element counts as new
    }
    ExistReader reader(chromatograph, panel);
    for (std::string_view line : IniSplitLines(content)) {
        reader.Line(line);
    }
    // A file that ends with its line feed gives one more read that finds nothing.
    if (content.empty() || content.back() == '\n') {
        con.Print("ReadExistElements: fgets NULL\n");
    }
    con.Print("ReadExistElements: Finished\n");
}
