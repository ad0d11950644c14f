// The configuration file's readers: the full read at start-up, the one-board read for a late board, and the
// re-reads of one tap, one heater channel's elements and the accessories.
#include <array>
#include <string>

#include "accessories/ExtDev.h"
#include "accessories/ManualExtDev.h"
#include "base/TextUtils.h"
#include "files/ConfigConditions.h"
#include "files/ConfigFile.h"
#include "files/ConfigKeys.h"
#include "files/IniText.h"
#include "model/LangStringNumbers.h"
#include "model/LangStrings.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Door.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

using namespace configkeys;

namespace {

// A tap physical number of 200 or more marks a virtual tap. The reader gives such a number to the
// tap it just made instead of looking one up.
constexpr uint8_t kFirstVirtualTapNumber = 200;
constexpr uint16_t kGasIndicatorType3 = 3;
constexpr uint16_t kGasIndicatorType4 = 4;
// Marks that no Type has been seen in the current PERIFERY section. StartNumber is then applied
// only to a device whose type equals this marker.
constexpr uint16_t kNoRememberedType = 0xFFFF;

// Both helpers truncate the parsed number: LowByte keeps 8 bits (300 becomes 44) and Word keeps
// 16.
uint8_t LowByte(std::string_view value) { return static_cast<uint8_t>(IniNumber(value)); }
uint16_t Word(std::string_view value) { return static_cast<uint16_t>(IniNumber(value)); }

// The text of language string `id` and the shown number, joined by `format`.
std::string TextWithNumber(const char* format, uint16_t id, int shown) {
    return FormatWithNumber(format, GetLangString(id, 0), shown);
}

// Hands one value to its parameter of the element `number`, as text or as the byte of its number.
void ApplyValue(CPanel& panel, uint32_t number, uint32_t param, uint32_t sub, Form form, std::string_view value) {
    // `sub` is nonzero only for the calibration entries. Byte-form values pass through LowByte
    // before they are set.
    SetParametr(panel, 0, number, param, sub, form == Form::Byte ? ParamValue::Byte(LowByte(value)) : ParamValue::Text(value),
                      kSourceUnit);
}

// A row of the key tables to the selected element (or to its thermostat, for the rows that say so).
void ApplyRow(CPanel& panel, CElement& element, const Key& row, std::string_view value) {
    // For a thermostat row on an element without a thermostat, the value is dropped without any
    // message.
    uint32_t number = ConfigElementNumber(element);
    if (row.toThermostat) {
        CThermostat* thermostat = ConfigThermostatOf(element);
        if (thermostat == nullptr) {
            return;
        }
        number = ConfigElementNumber(*thermostat);
    }
    ApplyValue(panel, number, row.param, 0, row.form, value);
}

// The file's lines as the readers take them, handing each key line (with the current section) and each
// section line to the reader.
template <typename OnKey, typename OnSection>
void ForEachLine(std::string_view content, OnKey onKey, OnSection onSection) {
    // A line is tried as key=value first, so a line that parses as a key is never also taken as a
    // section. Lines that are neither are skipped.
    for (std::string_view line : IniSplitLines(content)) {
        std::string_view key;
        std::string_view value;
        std::string_view name;
        if (IniParseKeyValue(line, key, value)) {
            onKey(key, value);
        } else if (IniParseSection(line, name)) {
            onSection(name);
        }
    }
}

// Other must stay last, because selected_ is sized from it.
enum class Section : uint8_t {
    Channel, Tap, Valve, Detector, Vaporizer, SingleTherm, Door, GasIndicator, InPort, Injector, Thermostat,
    Regulator, Other,
};

struct SectionName {
    std::string_view name;
    Section kind;
};
// Single-thermostat section names are not in this table. SectionOf falls back to
// SingleThermSubtypeOf for them.
constexpr std::array kSectionNames = {
    SectionName{"CHANNEL", Section::Channel},       SectionName{"TAP", Section::Tap},
    SectionName{"VALVE", Section::Valve},           SectionName{"DETECTOR", Section::Detector},
    SectionName{"VAPORIZER", Section::Vaporizer},   SectionName{"DOOR", Section::Door},
    SectionName{"GASINDICATOR", Section::GasIndicator}, SectionName{"INPORT", Section::InPort},
    SectionName{"INJECTOR", Section::Injector},     SectionName{"THERMOSTAT", Section::Thermostat},
    SectionName{"REGULATOR", Section::Regulator},
};

Section SectionOf(std::string_view name) {
    for (const SectionName& entry : kSectionNames) {
        if (entry.name == name) {
            return entry.kind;
        }
    }
    return SingleThermSubtypeOf(name) != 0 ? Section::SingleTherm : Section::Other;
}

// One ReadConfig pass: the current section, one selected element per section kind, the current element's
// unique number and the current board. A section line clears only the selection of its own kind.
class ConfigReader {
public:
    ConfigReader(CChromatograph& chrom, CPanel& panel, uint32_t board, uint8_t fullRead)
        : chrom_(chrom), panel_(panel), board_(board), fullRead_(fullRead) {}

    // All single-thermostat kinds share one selection slot. Only a plain [SINGLETHERM] line clears
    // that slot; [COLUMN], [TRANSLINE] and the rest keep it until a Number key selects again.
    // Sections of kind Other, such as CONFIG and PERIFERY, clear nothing, and their keys are
    // ignored.
    void OnSection(std::string_view name) {
        section_ = SectionOf(name);
        if (section_ == Section::SingleTherm) {
            singleSubType_ = SingleThermSubtypeOf(name);
            // The named kinds leave the previous selection until their Number replaces it.
            if (name == SingleThermSection(0)) {
                Selected() = nullptr;
            }
        } else if (section_ != Section::Other) {
            Selected() = nullptr;
        }
    }

    // In a one-board read (board_ not 0), channel, gas-indicator, in-port and injector sections
    // are skipped entirely. The other kinds go through the board test in BoardKey or
    // BoardTestPasses.
    void OnKey(std::string_view key, std::string_view value) {
        switch (section_) {
            case Section::Channel:
                if (board_ == 0) {
                    ChannelKey(key, value);
                }
                break;
            case Section::Tap:
                TapKey(key, value);
                break;
            case Section::Valve:
                if (key == "PhysicalNumber") {
                    CClapan* valve = chrom_.GetClapanByPhysNumber(LowByte(value));
                    Select(valve, valve != nullptr ? valve->GetBoardUniqueNumber() : currentBoard_);
                } else {
                    BoardKey(Valve(), key, value);
                }
                break;
            case Section::Detector:
                DetectorKey(key, value);
                break;
            case Section::Vaporizer:
                if (key == "Number") {
                    SelectHeated(chrom_.GetVaporizerByCompNumber(LowByte(value)));
                } else {
                    BoardKey(Vaporizer(), key, value);
                }
                break;
            case Section::SingleTherm:
                if (key == "Number") {
                    SelectHeated(chrom_.GetSingleThermByCompNumber(singleSubType_, LowByte(value)));
                } else {
                    BoardKey(SingleTherm(), key, value);
                }
                break;
            case Section::Door:
                DoorKey(key, value);
                break;
            case Section::GasIndicator:
                if (board_ == 0) {
                    GasIndicatorKey(key, value);
                }
                break;
            case Section::InPort:
                if (board_ == 0) {
                    VirtualKey(InPort(), key, value, [&] { return panel_.CreateVirtualInPort(); });
                }
                break;
            case Section::Injector:
                if (board_ == 0) {
                    InjectorKey(key, value);
                }
                break;
            case Section::Thermostat:
                if (key == "PhysicalNumberWithBoard") {
                    CThermostat* thermostat = chrom_.GetThermByPhysNumberWithBoard(Word(value));
                    Select(thermostat, thermostat != nullptr ? thermostat->GetBoardUniqueNumber() : currentBoard_);
                } else {
                    BoardKey(Thermostat(), key, value);
                }
                break;
            case Section::Regulator:
                RegulatorKey(key, value);
                break;
            case Section::Other:
                break;
        }
    }

private:
    // This returns a reference, so callers can both read and replace the current section's
    // selection.
    CElement*& Selected() { return selected_[static_cast<size_t>(section_)]; }

    // A selecting key's find becomes the section's element; a failed find clears it.
    void Select(CElement* element, uint32_t board) {
        // A failed find leaves currentNumber_ and currentBoard_ unchanged. The null selection is
        // what stops later keys from being applied.
        Selected() = element;
        if (element != nullptr) {
            currentNumber_ = ConfigElementNumber(*element);
            currentBoard_ = board;
        }
    }

    // A vaporizer or single thermostat is on the board of its thermostat; without one it is on no board.
    template <typename Heated>
    void SelectHeated(Heated* element) {
        // An element without a thermostat gets board 0. In a one-board read, board_ is nonzero, so
        // the board test then fails and its keys are skipped.
        const CThermostat* thermostat = element != nullptr ? element->GetThermostat() : nullptr;
        Select(element, thermostat != nullptr ? thermostat->GetBoardUniqueNumber() : 0);
    }

    // A full read (board_ 0) passes every element. A late board with number 0x1234 passes only
    // elements whose current board is 0x1234.
    bool BoardTestPasses() const { return board_ == 0 || board_ == currentBoard_; }

    // A table key of the current section's element.
    bool TableKey(std::span<const Key> keys, std::string_view key, std::string_view value) {
        // Conditions are worked out from the selected element each time a key arrives. Rows for
        // the element itself go to currentNumber_, the number recorded by the last selection.
        CElement* element = Selected();
        if (element == nullptr) {
            return false;
        }
        const Key* row = FindReadable(keys, key, ConfigConditions(chrom_, *element));
        if (row == nullptr) {
            return false;
        }
        if (row->toThermostat) {
            ApplyRow(panel_, *element, *row, value);
        } else {
            ApplyValue(panel_, currentNumber_, row->param, 0, row->form, value);
        }
        return true;
    }

    // The same under the one-board test.
    bool BoardKey(std::span<const Key> keys, std::string_view key, std::string_view value) {
        return Selected() != nullptr && BoardTestPasses() && TableKey(keys, key, value);
    }

    // ChannelKey runs only when board_ is 0, so it needs no board test and does not touch
    // currentBoard_. It prints a console line whether or not the channel is found.
    void ChannelKey(std::string_view key, std::string_view value) {
        if (key != "StartNumber") {
            TableKey(Channel(), key, value);
            return;
        }
        const uint8_t number = LowByte(value);
        CChannel* channel = chrom_.GetChannelByStartNumber(number);
        if (channel == nullptr) {
            platform::Con().Printf("Channel don't finded (number = %d)\n", number);
            Selected() = nullptr;
            return;
        }
        Selected() = channel;
        currentNumber_ = ConfigElementNumber(*channel);
        platform::Con().Printf("Channel finded (number = %d) tempNumber = %u\n", number, currentNumber_);
    }

    // A number under 200 selects a physical tap. A number of 200 or more renumbers the tap that
    // VirtualType made just before; VirtualType precedes PhysicalNumber in the table. In a
    // one-board read no tap is made, the selection is still empty from the section line, and the
    // number is dropped.
    void TapKey(std::string_view key, std::string_view value) {
        if (key == "PhysicalNumber") {
            const uint8_t number = LowByte(value);
            if (number < kFirstVirtualTapNumber) {
                CTap* tap = chrom_.GetTapByPhysNumber(number);
                Select(tap, tap != nullptr ? tap->GetBoardUniqueNumber() : currentBoard_);
            } else if (auto* tap = static_cast<CTap*>(Selected())) {
                // The saved number of the virtual tap made just before.
                tap->SetPhysicalNumber(number);
            }
            return;
        }
        if (key == "VirtualType") {
            CreateVirtualTap(Word(value));
            return;
        }
        BoardKey(Tap(), key, value);
    }

    // Multi-position valves (types 100 and 101) are made by the link, which applies their section itself.
    void CreateVirtualTap(uint16_t virtualType) {
        // Types 0, the two multi-position valve types, and any one-board read make nothing. When
        // no virtual physical number is free, the virtual number is treated as unavailable, so the
        // tap is not made. If AddTap yields no tap, the selection is cleared and the rest of the
        // section is dropped. Virtual number 0 gets the name suffix "-1".
        if (virtualType == 0 || virtualType == TAP_MPV_SERIAL || virtualType == TAP_MPV_FRAMED || fullRead_ == 0) {
            return;
        }
        const auto type = static_cast<uint8_t>(virtualType);
        const uint8_t physical = panel_.GetFirstFreeVirtualTapPhysNumber();
        const uint8_t number = physical == CPanel::kNoNumber ? CPanel::kNoNumber
                                                             : panel_.GetFirstFreeVirtualTapNumber(type);
        if (number == CPanel::kNoNumber) {
            return;
        }
        auto* tap = new CTap();
        tap->SetPhysicalNumber(physical);
        tap->SetType(TYPE_TAP);
        tap->SetVirtualType(type);
        tap->SetVirtualNumber(number);
        const std::string name = TextWithNumber("%s-%d", type == TAP_VIRTUAL ? kLangVirtualTap : kLangElement,
                                                number + 1);
        tap->SetName(name);
        tap->SetPanelName(name);
        CTap* added = chrom_.GetTap(chrom_.AddTap(tap));
        Selected() = added;
        if (added != nullptr) {
            currentNumber_ = ConfigElementNumber(*added);
        }
    }

    // The detector's unique number is also its board. Keys are tried in order: head table, tail
    // table, then the subtype list. Rows with read false are skipped; for example, Polarity is
    // applied for subtype 6 but not for subtype 7.
    void DetectorKey(std::string_view key, std::string_view value) {
        if (key == "UniqueNumber") {
            const auto board = static_cast<uint32_t>(IniNumber(value));
            Select(chrom_.GetDetectorByBoardUniqueNumber(board), board);
            return;
        }
        auto* detector = static_cast<CDetector*>(Selected());
        if (detector == nullptr || !BoardTestPasses()) {
            return;
        }
        if (BoardKey(DetectorHead(), key, value) || BoardKey(DetectorTail(), key, value)) {
            return;
        }
        for (const configkeys::DetectorKey& row : DetectorSubtypeKeys()) {
            if (row.read && row.subType == detector->GetSubType() && row.key == key) {
                ApplyValue(panel_, currentNumber_, row.param, 0, row.form, value);
                return;
            }
        }
    }

    // Every key of a [DOOR] section goes to the first door.
    void DoorKey(std::string_view key, std::string_view value) {
        // Every key selects door 0 again, so the selection survives regardless of the section
        // line. If there are no doors, or GetDoor yields null, the key is dropped.
        if (chrom_.GetDoorsCount() == 0) {
            return;
        }
        CDoor* door = chrom_.GetDoor(0);
        Select(door, door != nullptr ? door->GetBoardUniqueNumber() : currentBoard_);
        BoardKey(Door(), key, value);
    }

    // Type 3 uses the kLangGasIndicator3 string for both names. Type 4 uses different name and
    // panel strings and the pressure-regulator subtype. Any other nonzero type keeps the generic
    // element name and sets no subtype. Virtual number 2 gets the suffix "-3".
    void GasIndicatorKey(std::string_view key, std::string_view value) {
        if (key != "VirtualType") {
            TableKey(GasIndicator(), key, value);
            return;
        }
        const uint16_t virtualType = Word(value);
        if (virtualType == 0) {
            return;
        }
        const auto type = static_cast<uint8_t>(virtualType);
        const uint8_t number = panel_.GetFirstFreeVirtualGINumber(type);
        if (number == CPanel::kNoNumber) {
            return;
        }
        auto* indicator = new CGasIndicator();
        indicator->SetVirtualType(type);
        indicator->SetVirtualNumber(number);
        indicator->SetType(TYPE_GI);
        uint16_t nameString = kLangElement;
        uint16_t panelString = kLangElement;
        if (virtualType == kGasIndicatorType3) {
            nameString = panelString = kLangGasIndicator3;
            indicator->SetSubType(CGasIndicator::kSubTypeIndicator);
        } else if (virtualType == kGasIndicatorType4) {
            nameString = kLangGasIndicator4;
            panelString = kLangGasIndicator4Panel;
            indicator->SetSubType(CGasIndicator::kSubTypePressureRegulator);
        }
        indicator->SetName(TextWithNumber("%s-%d", nameString, number + 1));
        indicator->SetPanelName(TextWithNumber("%s-%d", panelString, number + 1));
        CGasIndicator* added = chrom_.GetGasIndicator(chrom_.AddGasIndicator(indicator));
        Selected() = added;
        if (added != nullptr) {
            currentNumber_ = ConfigElementNumber(*added);
        }
    }

    // An in-port or injector section: VirtualType makes the element (when a number is free), the other keys
    // go to it.
    template <typename Create>
    void VirtualKey(std::span<const Key> keys, std::string_view key, std::string_view value, Create create) {
        // The panel makes the element. A null result clears the selection, so the section's later
        // keys are dropped.
        if (key != "VirtualType") {
            TableKey(keys, key, value);
            return;
        }
        if (Word(value) == 0) {
            return;
        }
        CElement* made = create();
        Selected() = made;
        if (made != nullptr) {
            currentNumber_ = ConfigElementNumber(*made);
        }
    }

    // H2Compensation is not a parameter. It goes straight to the injector's setter with all 32
    // bits of the number.
    void InjectorKey(std::string_view key, std::string_view value) {
        if (key == "H2Compensation") {
            if (auto* injector = static_cast<CInjector*>(Selected())) {
                injector->SetCompensation(static_cast<uint32_t>(IniNumber(value)));
            }
            return;
        }
        VirtualKey(Injector(), key, value, [&] { return panel_.CreateVirtualInjector(); });
    }

    // The board is taken from the regulator's unique number. For "CalibrkoefExt12", LowByte parses
    // the suffix "12" as sub-index 12 of the calibration parameter. substr with a length longer
    // than the key just returns the whole key, so short keys compare unequal.
    void RegulatorKey(std::string_view key, std::string_view value) {
        if (key == "PhysicalNumberWithBoard") {
            CRegulator* regulator = chrom_.GetRegByPhysNumberWithBoard(Word(value));
            Select(regulator, regulator != nullptr ? regulator->GetUniqueNumber() : currentBoard_);
            return;
        }
        if (key.substr(0, kCalibrationPrefix.size()) == kCalibrationPrefix) {
            if (Selected() != nullptr && BoardTestPasses()) {
                ApplyValue(panel_, currentNumber_, kParamCalibration, LowByte(key.substr(kCalibrationPrefix.size())),
                           Form::Text, value);
            }
            return;
        }
        BoardKey(Regulator(), key, value);
    }

    CChromatograph& chrom_;
    CPanel& panel_;
    const uint32_t board_;
    const uint8_t fullRead_;
    Section section_ = Section::Other;
    uint16_t singleSubType_ = 0;
    // There is one selection per section kind, indexed by Section.
    std::array<CElement*, static_cast<size_t>(Section::Other) + 1> selected_{};
    // These are set by the last successful selection or creation in any section, and are read by
    // TableKey and the calibration branch.
    uint32_t currentNumber_ = 0;
    uint32_t currentBoard_ = 0;
};

// The accessory sections: the selected device, the port of the last PortNumber read and the remembered Type.
class PeriferyReader {
public:
    PeriferyReader(CChromatograph& chrom, CPanel& panel, uint8_t create, uint16_t port)
        : chrom_(chrom), panel_(panel), create_(create), port_(port) {}

    // Any other section stops key handling. A PERIFERY line resets the device and the remembered
    // Type, but keeps remembered_, which holds the last PortNumber.
    void OnSection(std::string_view name) {
        inPerifery_ = name == "PERIFERY";
        if (inPerifery_) {
            device_ = nullptr;
            type_ = kNoRememberedType;
        }
    }

    // Only the first PortNumber of a section selects a device. A later VirtualType with create_
    // set replaces it with a new manual device. With a port given, keys are applied only while
    // remembered_ equals that port.
    void OnKey(std::string_view key, std::string_view value) {
        if (!inPerifery_) {
            return;
        }
        if (key == "PortNumber" && device_ == nullptr) {
            remembered_ = LowByte(value);
            device_ = chrom_.GetExtDevByPortNumber(remembered_);
        }
        if (key == "VirtualType" && create_ != 0) {
            CreateManualDevice(LowByte(value));
        }
        if ((port_ != kAllConfigPorts && port_ != remembered_) || device_ == nullptr) {
            return;
        }
        if (key == "Type") {
            type_ = Word(value);
            return;
        }
        if (key == "StartNumber") {
            // StartNumber is applied only when the device type equals the Type read earlier in
            // this section. If no Type was read, the 0xFFFF marker blocks it unless the device
            // type is 0xFFFF.
            if (device_->GetType() == type_) {
                ApplyValue(panel_, ConfigElementNumber(*device_), kParamChannel, 0, Form::Byte, value);
            }
            return;
        }
        if (const Key* row = FindReadable(Perifery(), key, ConfigConditions(chrom_, *device_))) {
            ApplyRow(panel_, *device_, *row, value);
        }
    }

private:
    // Manual devices take the port numbers from 255 downward, one per virtual number. The number is the first
    // free among all manual devices, whatever virtual type the file gives, so no two share a port.
    void CreateManualDevice(uint8_t virtualType) {
        // A virtual number is taken first; when none is free, nothing is made and device_ keeps
        // its previous value. Number 0 gets port 255 and number 1 gets port 254.
        const uint8_t number = panel_.GetFirstFreeManualEDVirtualNumber(EXT_DEV_ED);
        if (number == CPanel::kNoNumber) {
            return;
        }
        auto* device = new CManualExtDev();
        device->SetVirtualType(virtualType);
        device->SetVirtualNumber(number);
        device->SetSubType(EXT_DEV_ED);
        const std::string name = TextWithNumber("%s %d", kLangManualExtDev, number + 1);
        device->SetName(name);
        device->SetPanelName(name);
        device->SetType(TYPE_ED);
        device->SetPortNumber(static_cast<uint8_t>(255 - number));
        device_ = chrom_.GetExtDev(chrom_.AddExtDev(device));
    }

    CChromatograph& chrom_;
    CPanel& panel_;
    const uint8_t create_;
    const uint16_t port_;
    bool inPerifery_ = false;
    CExtDev* device_ = nullptr;
    uint16_t remembered_ = 0;
    uint16_t type_ = kNoRememberedType;
};

// The keys a tap's re-read applies; the others of its section wait for the next full read.
constexpr std::array<std::string_view, 9> kTapRereadKeys = {
    "StartNumber", "Thermostat", "TapType", "StartPosition", "NotRetToStartPos",
    "RegulatorFirst", "RegulatorSecond", "GasType", "Name",
};

// A heater channel's re-read: the keys applied to a vaporizer (the first two) and to a single thermostat,
// every one byte-valued.
struct RereadKey {
    std::string_view key;
    uint32_t param;
    bool toThermostat;
};
// Every row is applied as a byte. HeatingType goes to the element's thermostat.
constexpr std::array kThermElementRereadKeys = {
    RereadKey{"StartNumber", kParamChannel, false},
    RereadKey{"HeatingType", 618, true},
    RereadKey{"TempLessDet", 301, false},
    RereadKey{"TempLessVap", 303, false},
};
// A vaporizer uses only the first two rows; a single thermostat uses all four.
constexpr size_t kVaporizerRereadKeys = 2;

// The row built here has read condition 0, so no condition is checked. ApplyRow only redirects
// HeatingType to the thermostat and drops it when there is none.
void ApplyRereadKey(CPanel& panel, CElement& element, size_t keyCount, std::string_view key, std::string_view value) {
    for (size_t i = 0; i < keyCount; ++i) {
        const RereadKey& row = kThermElementRereadKeys[i];
        if (row.key == key) {
            ApplyRow(panel, element, Key{row.key, row.param, Written::Param, Form::Byte, 0, 0, row.toThermostat}, value);
            return;
        }
    }
}

template <size_t N>
bool Listed(const std::array<std::string_view, N>& keys, std::string_view key) {
    for (std::string_view listed : keys) {
        if (listed == key) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The single-thermostat names are accepted through SectionOf.
bool IsConfigFileSection(std::string_view name) {
    return name == "CONFIG" || name == "PERIFERY" || SectionOf(name) != Section::Other;
}

// The text is walked twice: once for the element sections, then for the accessory sections.
// fullRead is passed as `create`, so manual devices are made only at start-up.
void ApplyConfigText(std::string_view content, CChromatograph& chromatograph, CPanel& panel, uint32_t board,
                     uint8_t fullRead) {
    ConfigReader reader(chromatograph, panel, board, fullRead);
    ForEachLine(
        content, [&](std::string_view key, std::string_view value) { reader.OnKey(key, value); },
        [&](std::string_view name) { reader.OnSection(name); });
    // The read after the last line finds nothing; the console has always shown it so.
    platform::Con().Print("ReadConfig: fgets NULL\n");
    for (int i = 0; i < 5; ++i) {
        platform::Con().Print("ReadConfig: NOT BREAK:\n");
    }
    ApplyPeriferyConfigText(content, chromatograph, panel, fullRead, kAllConfigPorts);
}

void ApplyPeriferyConfigText(std::string_view content, CChromatograph& chromatograph, CPanel& panel, uint8_t create,
                             uint16_t port) {
    PeriferyReader reader(chromatograph, panel, create, port);
    ForEachLine(
        content, [&](std::string_view key, std::string_view value) { reader.OnKey(key, value); },
        [&](std::string_view name) { reader.OnSection(name); });
}

// Only a virtual tap (number 200 or more) whose number equals physicalNumber is re-read. Keys
// before its PhysicalNumber line are dropped. A key is applied only if it is both listed for
// re-reading and readable under the tap's current conditions.
void ApplyTapConfigText(std::string_view content, CChromatograph& chromatograph, CPanel& panel,
                        uint8_t physicalNumber) {
    bool inTap = false;
    CTap* tap = nullptr;
    for (std::string_view line : IniSplitLines(content)) {
        std::string_view key;
        std::string_view value;
        if (inTap && IniParseKeyValue(line, key, value)) {
            if (key == "PhysicalNumber") {
                const uint8_t number = LowByte(value);
                if (number >= kFirstVirtualTapNumber && number == physicalNumber) {
                    tap = chromatograph.GetTapByPhysNumber(number);
                }
            } else if (tap != nullptr && Listed(kTapRereadKeys, key)) {
                if (const Key* row = FindReadable(Tap(), key, ConfigConditions(chromatograph, *tap))) {
                    ApplyRow(panel, *tap, *row, value);
                }
            }
        }
        // Every line is also tried as a section line, key lines too.
        if (std::string_view name; IniParseSection(line, name)) {
            // A non-TAP section stops key handling but keeps `tap`. It is cleared only when the
            // next TAP section starts.
            inTap = name == "TAP";
            if (inTap) {
                tap = nullptr;
            }
        }
    }
}

// Elements are found by the heater's physical number, not by their Number key. Keys in a section
// that come before a PhysicalNumber equal to `heater` are dropped.
void ApplyThermElementConfigText(std::string_view content, CChromatograph& chromatograph, CPanel& panel,
                                 uint8_t heater) {
    enum class Kind { None, Vaporizer, Single } kind = Kind::None;
    CVaporizer* vaporizer = nullptr;
    CSingleTherm* single = nullptr;
    ForEachLine(
        content,
        [&](std::string_view key, std::string_view value) {
            // The value is compared after LowByte, so it matches `heater` only in its low 8 bits.
            const bool physical = key == "PhysicalNumber" && LowByte(value) == heater;
            if (kind == Kind::Vaporizer) {
                if (physical) {
                    vaporizer = chromatograph.GetVaporizerByThermPhysNumber(heater);
                } else if (vaporizer != nullptr) {
                    ApplyRereadKey(panel, *vaporizer, kVaporizerRereadKeys, key, value);
                }
            } else if (kind == Kind::Single) {
                if (physical) {
                    single = chromatograph.GetSingleThermByThermPhysNumber(heater);
                } else if (single != nullptr) {
                    ApplyRereadKey(panel, *single, kThermElementRereadKeys.size(), key, value);
                }
            }
        },
        [&](std::string_view name) {
            // A vaporizer section clears only the vaporizer found so far, and a single-thermostat
            // section clears only the single thermostat. Any other section stops key handling.
            if (name == "VAPORIZER") {
                kind = Kind::Vaporizer;
                vaporizer = nullptr;
            } else if (SingleThermSubtypeOf(name) != 0) {
                kind = Kind::Single;
                single = nullptr;
            } else {
                kind = Kind::None;
            }
        });
}
