// The power module's heater map turned into model elements: the kind and number of each heater channel's
// thermostat, and the vaporizers and single thermostats its kind calls for.
#include <memory>
#include <string>
#include <vector>

#include "base/TextUtils.h"
#include "bus/PowerModule.h"
#include "control/ElementRetiring.h"
#include "control/HeaterMap.h"
#include "instrument/Panel.h"
#include "services/RemoveList.h"
#include "files/ConfigFile.h"
#include "model/LangStrings.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "model/Vaporizer.h"
#include "platform/Console.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "model/LangStringNumbers.h"

namespace {


// Thermostat kinds with elements of their own.
constexpr uint8_t kKindVaporizer = 2;
constexpr uint8_t kKindTwoVaporizers = 7;
constexpr uint8_t kKindTwoZones = 8;

// The single thermostat a kind makes: its subtype and how its two names are built. A name of "%s-%d" takes
// the map number; one without a format is the language text alone.
struct SingleThermRow {
    uint8_t kind;
    uint8_t subType;
    uint16_t name;
    uint16_t panelName;
    bool numbered;
};
const SingleThermRow kSingleTherms[] = {
    {0, 1, kLangColumn, kLangColumnPanel, false},
    {4, 2, kLangLine, kLangLinePanel, false},
    {5, 3, kLangZone, kLangZone, true},
    {6, 4, kLangExtraColumn, kLangExtraColumn, false},
    {8, 3, kLangZone, kLangZone, true},
    {9, 5, kLangHeaterKind9, kLangHeaterKind9, true},
};

const SingleThermRow* SingleThermOf(uint8_t kind) {
    for (const SingleThermRow& row : kSingleTherms) {
        if (row.kind == kind) {
            return &row;
        }
    }
    return nullptr;
}

std::string NameOf(uint16_t text, bool numbered, int number) {
    return numbered ? FormatWithNumber("%s-%d", GetLangString(text, 0), number) : GetLangString(text, 0);
}

void NameVaporizer(CVaporizer& vaporizer, uint8_t number) {
    vaporizer.SetName(FormatWithNumber("%s-%d", GetLangString(kLangVaporizer, 0), number));
    vaporizer.SetPanelName(FormatWithNumber("%s-%d", GetLangString(kLangVaporizerPanel, 0), number));
    vaporizer.SetNumber(number);
}

void NameSingleTherm(CSingleTherm& single, const SingleThermRow& row, uint8_t number) {
    single.SetSubType(row.subType);
    single.SetName(NameOf(row.name, row.numbered, number));
    single.SetPanelName(NameOf(row.panelName, row.numbered, number));
    single.SetThermNumber(number);
}

// The elements a heater channel's thermostat carries, and the map number its first one takes.
struct HeaterElements {
    CChromatograph& chrom;
    CPanel& panel;
    CThermostat& thermostat;
    uint32_t owner;  // the thermostat's unique number
    uint8_t heater;
    uint8_t number;
};

using RetiredElements = std::vector<std::unique_ptr<CElement>>;

// The k-th vaporizer of the thermostat named and numbered as the map says, or made when it is missing; a new
// one gets its saved settings once it is in the model.
void FitVaporizer(const HeaterElements& e, uint16_t k) {
    const uint8_t n = static_cast<uint8_t>(e.number + k);
    if (CVaporizer* existing = e.chrom.GetVaporizerByThermostat(e.owner, k)) {
        NameVaporizer(*existing, n);
        return;
    }
    auto* made = new CVaporizer();
    made->SetThermostat(&e.thermostat);
    made->SetType(TYPE_VAP);
    NameVaporizer(*made, n);
    e.chrom.AddVaporizer(made);
    ReadThermElementConfigOffLock(e.panel, e.heater);
}

// The same for the k-th single thermostat, of the row's subtype and names.
void FitSingleTherm(const HeaterElements& e, uint16_t k, const SingleThermRow& row) {
    const uint8_t n = static_cast<uint8_t>(e.number + k);
    if (CSingleTherm* existing = e.chrom.GetSingleThermByThermostat(e.owner, k)) {
        NameSingleTherm(*existing, row, n);
        return;
    }
    auto made = std::make_unique<CSingleTherm>();
    made->SetThermostat(&e.thermostat);
    made->SetType(TYPE_ST);
    NameSingleTherm(*made, row, n);
    if (e.chrom.AddSingleTherm(made.get()) != CChromatograph::kNotStored) {
        made.release();
        ReadThermElementConfigOffLock(e.panel, e.heater);
    }
}

// Every vaporizer of the thermostat from the `keep`-th on leaves the model.
void RemoveVaporizers(const HeaterElements& e, uint16_t keep, RetiredElements& removed) {
    while (CVaporizer* extra = e.chrom.GetVaporizerByThermostat(e.owner, keep)) {
        removed.push_back(e.chrom.RemoveVaporizer(extra));
    }
}

void RemoveSingleTherms(const HeaterElements& e, uint16_t keep, RetiredElements& removed) {
    while (CSingleTherm* extra = e.chrom.GetSingleThermByThermostat(e.owner, keep)) {
        removed.push_back(e.chrom.RemoveSingleTherm(extra));
    }
}

// The vaporizers the kind calls for (one or two); a kind without any keeps none. Answers what left the model.
RetiredElements FitVaporizers(const HeaterElements& e, uint8_t kind) {
    RetiredElements removed;
    if (kind == kKindVaporizer) {
        FitVaporizer(e, 0);
        RemoveVaporizers(e, 1, removed);
    } else if (kind == kKindTwoVaporizers) {
        FitVaporizer(e, 0);
        FitVaporizer(e, 1);
    } else {
        RemoveVaporizers(e, 0, removed);
    }
    return removed;
}

// The single thermostats the kind's row calls for. Answers what left the model.
RetiredElements FitSingleTherms(const HeaterElements& e, uint8_t kind) {
    RetiredElements removed;
    const SingleThermRow* row = SingleThermOf(kind);
    if (row == nullptr) {
        RemoveSingleTherms(e, 0, removed);
    } else if (kind == kKindTwoZones) {
        // Both zones are brought up to date, so a channel that had one zone before gets its second one.
        FitSingleTherm(e, 0, *row);
        FitSingleTherm(e, 1, *row);
    } else {
        FitSingleTherm(e, 0, *row);
        RemoveSingleTherms(e, 1, removed);
    }
    return removed;
}

}  // namespace

void Retire(CPanel& panel, std::unique_ptr<CElement> element) {
    if (panel.GetRemoveList() == nullptr || panel.GetGlobalTime() == nullptr) {
        // Something may still point at it: better kept for good than deleted under a reader.
        platform::Con().Print("Error: CPanel: no RemoveList\n");
        (void)element.release();
        return;
    }
    panel.AddToRemoveList(std::move(element));
}

namespace {

// Thermostats of one kind get EqualNumber 0, 1, 2 ... in the order of their map numbers, then channels.
void NumberThermostatsByHeaterMap(CPanel& panel) {
    CChromatograph* chrom = panel.GetChrom();
    CPowerModule* power = FindPowerModule(panel.GetDeviceList());
    if (chrom == nullptr || power == nullptr) {
        return;
    }
    for (uint16_t i = 0; i < chrom->GetThermostatsCount(); ++i) {
        CThermostat* thermostat = chrom->GetThermostat(i);
        const uint8_t own = thermostat->GetHeaterNumber();
        const uint8_t ownNumber = panel.GetHeaterThermNumber(thermostat);
        uint32_t before = 0;
        for (uint8_t ch = 0; ch < CPowerModule::kThermChannels; ++ch) {
            if (ch == own || chrom->GetThermostatByPhysNumber(ch) == nullptr ||
                power->GetThermType(ch) != thermostat->GetSubType()) {
                continue;
            }
            const uint8_t number = power->GetThermNumber(ch);
            if (number < ownNumber || (number == ownNumber && ch < own)) {
                ++before;
            }
        }
        thermostat->SetEqualNumber(before);
    }
}

}  // namespace

void CPanel::ConfigureHeaterChannel(uint8_t channel) {
    CPowerModule* power = GetPowerModule();
    if (channel >= CPowerModule::kThermChannels || chrom == nullptr || power == nullptr) {
        return;
    }
    CThermostat* thermostat = chrom->GetThermostatByPhysNumber(channel);
    if (thermostat == nullptr) {
        return;
    }
    const uint8_t kind = power->GetThermType(channel);
    const uint8_t number = power->GetThermNumber(channel);
    thermostat->SetSubType(kind);
    thermostat->SetPanelName(FormatWithNumber("%s%d", GetLangString(kLangThermKinds, kind), number));
    NumberThermostatsByHeaterMap(*this);

    const HeaterElements elements{*chrom, *this, *thermostat,
                                  static_cast<CElement&>(*thermostat).GetUniqueNumber(),
                                  thermostat->GetHeaterNumber(), number};
    for (std::unique_ptr<CElement>& removed : FitVaporizers(elements, kind)) {
        Retire(*this, std::move(removed));
    }
    for (std::unique_ptr<CElement>& removed : FitSingleTherms(elements, kind)) {
        Retire(*this, std::move(removed));
    }
}
