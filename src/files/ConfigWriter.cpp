// The configuration file's writer: every element of the model, kind after kind, each key as its table says.
#include <functional>
#include <string>
#include <type_traits>

#include "accessories/ExtDev.h"
#include "files/ConfigConditions.h"
#include "files/ConfigFile.h"
#include "files/ConfigKeys.h"
#include "files/IniWriter.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Door.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/RegulatorOwner.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "services/NameDictionary.h"

using namespace configkeys;

namespace {

constexpr const char* kConfigFileName = "1.ini";

// The value of an own key ("%d" of a number of the element, or a name), asked by key name.
using OwnValue = std::function<std::string(std::string_view key)>;

// Gives "1" when the owner reports a regulator in `slot` and "0" otherwise, the text form the
// own-value callbacks return.
std::string HasRegulatorText(const CRegulatorOwner& owner, uint8_t slot) {
    return std::to_string(owner.HasRegulator(slot) ? 1 : 0);
}

// Appends one INI section per model element to the text held by IniWriter, read back with Text()
// at the end. It keeps references to the chromatograph and panel, so both must outlive the writer.
class ConfigWriter : public IniWriter {
public:
    ConfigWriter(CChromatograph& chrom, CPanel& panel) : chrom_(chrom), panel_(panel) {}

    // Returns what GetParametr gives back for element `number`, parameter `param` and sub index
    // `sub`, read through the panel in kSourceUnit. Passing 0 for `sub` reads the plain parameter.
    std::string Param(uint32_t number, uint32_t param, uint32_t sub = 0) {
        std::string text;
        return GetParametr(panel_, 0, number, param, sub, text, kSourceUnit);
    }

    // The rows of `keys` whose writing condition the element meets.
    void Keys(std::span<const configkeys::Key> keys, CElement& element, const OwnValue& own = {}) {
        // The conditions bitmask is computed once per element. A row is written only when every
        // bit of its writeWhen is set, so a writeWhen of 0 always passes. For example, with
        // conditions 0b101, writeWhen 0b100 is written and writeWhen 0b110 is skipped.
        const uint32_t conditions = ConfigConditions(chrom_, element);
        for (const configkeys::Key& row : keys) {
            if ((conditions & row.writeWhen) != row.writeWhen) {
                continue;
            }
            switch (row.written) {
                case Written::Own:
                    // Own rows call `own` with the row's key name. A table holding Own rows
                    // therefore needs a non-empty callback, because calling the default empty
                    // std::function throws std::bad_function_call.
                    Key(row.key, own(row.key));
                    break;
                case Written::Entries:
                    // Writes kCalibrationEntries keys with the index appended to the key name, so
                    // a row key "X" gives X0, X1 and so on. Each key reads the same parameter with
                    // sub index i.
                    for (uint32_t i = 0; i < kCalibrationEntries; ++i) {
                        Key(std::string(row.key) + std::to_string(i), Param(ConfigElementNumber(element), row.param, i));
                    }
                    break;
                case Written::Param: {
                    // toThermostat rows read the parameter under the element's thermostat number.
                    // When ConfigThermostatOf returns null, they fall back to the element's own
                    // number.
                    CThermostat* thermostat = row.toThermostat ? ConfigThermostatOf(element) : nullptr;
                    const uint32_t number = thermostat != nullptr ? ConfigElementNumber(*thermostat) : ConfigElementNumber(element);
                    Key(row.key, Param(number, row.param));
                    break;
                }
            }
        }
    }

    // Writes one DETECTOR section in three passes: head rows, then the rows for this subtype, then
    // tail rows. Every Own row in the head gets the same text, the device name for the type and
    // subtype followed by the component number.
    void Detector(CDetector& detector) {
        const uint16_t subType = detector.GetSubType();
        Section("DETECTOR");
        Keys(DetectorHead(), detector, [&](std::string_view) {
            return GetDevTextName(panel_.GetDevNames(), detector.GetType(), subType) +
                   std::to_string(detector.GetCompNumber());
        });
        // Subtype rows skip the writeWhen check that Keys applies; matching the detector's subtype
        // is their only filter.
        for (const DetectorKey& row : DetectorSubtypeKeys()) {
            if (row.subType == subType) {
                Key(row.key, Param(ConfigElementNumber(detector), row.param));
            }
        }
        Keys(DetectorTail(), detector);
        End();
    }

    // A vaporizer's or single thermostat's own keys: its component number, its thermostat's heater number,
    // its subtype and whether regulator slot 0 is filled.
    template <typename Element>
    OwnValue HeatedOwn(Element& element) {
        // The lambda captures `element` by reference, so the OwnValue must be used while the
        // element lives, as Keys does straight away. Any key not named below gets the component
        // number.
        return [&element](std::string_view key) -> std::string {
            if (key == "PhysicalNumber") {
                return std::to_string(element.GetThermostat()->GetHeaterNumber());
            }
            if (key == "SubType") {
                return std::to_string(element.GetSubType());
            }
            // Only types derived from CRegulatorOwner answer RegulatorFirstExist. For other types
            // that key falls through to the component number.
            if constexpr (std::is_base_of_v<CRegulatorOwner, Element>) {
                if (key == "RegulatorFirstExist") {
                    return HasRegulatorText(element, 0);
                }
            }
            return std::to_string(element.GetCompNumber());
        };
    }

    // Own keys are matched by name. Any other Own key in the table gets the slot 0 regulator flag.
    void Perifery(CExtDev& device) {
        Section("PERIFERY");
        Keys(configkeys::Perifery(), device, [&device](std::string_view key) -> std::string {
            if (key == "VirtualType") {
                return std::to_string(device.GetVirtualType());
            }
            if (key == "ExtType") {
                return std::to_string(device.GetExtType());
            }
            if (key == "ExtPort") {
                return std::to_string(device.GetExtPort());
            }
            if (key == "PortNumber") {
                return std::to_string(device.GetPortNumber());
            }
            if (key == "Type") {
                return std::to_string(device.GetType());
            }
            return HasRegulatorText(device, 0);
        });
        End();
    }

    // One section for each element of a kind, in the file's order of kinds.
    void Channels() {
        for (uint16_t i = 0; i < chrom_.GetChannelsCount(); ++i) {
            CChannel& channel = chrom_.GetChannel(i);
            Section("CHANNEL");
            // Every Own row of a channel gets its start number, whatever the key.
            Keys(Channel(), channel, [&](std::string_view) { return std::to_string(channel.GetStartNumber()); });
            End();
        }
    }

    void Taps() {
        for (uint16_t i = 0; i < chrom_.GetTapsCount(); ++i) {
            CTap& tap = *chrom_.GetTap(i);
            Section("TAP");
            Keys(Tap(), tap, [&](std::string_view key) {
                // Taps report regulator slot 1 for every Own key other than VirtualType, not slot
                // 0 as heated elements and peripherals do.
                return key == "VirtualType" ? std::to_string(tap.GetVirtualType()) : HasRegulatorText(tap, 1);
            });
            End();
        }
    }

    void Valves() {
        for (uint16_t i = 0; i < chrom_.GetClapansCount(); ++i) {
            Section("VALVE");
            // No own callback is passed, so the Valve table is used here with only condition-gated
            // parameter rows.
            Keys(Valve(), *chrom_.GetClapan(i));
            End();
        }
    }

    void Detectors() {
        for (uint16_t i = 0; i < chrom_.GetDetectorsCount(); ++i) {
            Detector(*chrom_.GetDetector(i));
        }
    }

    void Vaporizers() {
        for (uint16_t i = 0; i < chrom_.GetVaporizersCount(); ++i) {
            CVaporizer& vaporizer = *chrom_.GetVaporizer(i);
            Section("VAPORIZER");
            Keys(Vaporizer(), vaporizer, HeatedOwn(vaporizer));
            End();
        }
    }

    void SingleTherms() {
        for (uint16_t i = 0; i < chrom_.GetSingleThermsCount(); ++i) {
            CSingleTherm& single = *chrom_.GetSingleTherm(i);
            // The section name depends on the subtype, so single thermostats of different subtypes
            // land in differently named sections.
            Section(SingleThermSection(single.GetSubType()));
            Keys(SingleTherm(), single, HeatedOwn(single));
            End();
        }
    }

    void Doors() {
        for (uint16_t i = 0; i < chrom_.GetDoorsCount(); ++i) {
            Section("DOOR");
            Keys(Door(), *chrom_.GetDoor(i));
            End();
        }
    }

    void GasIndicators() {
        for (uint16_t i = 0; i < chrom_.GetGasIndicatorsCount(); ++i) {
            CGasIndicator& indicator = *chrom_.GetGasIndicator(i);
            Section("GASINDICATOR");
            Keys(GasIndicator(), indicator,
                 [&](std::string_view) { return std::to_string(indicator.GetVirtualType()); });
            End();
        }
    }

    void InPorts() {
        for (uint16_t i = 0; i < chrom_.GetInPortsCount(); ++i) {
            CInPort& inPort = *chrom_.GetInPort(i);
            Section("INPORT");
            Keys(InPort(), inPort, [&](std::string_view) { return std::to_string(inPort.GetVirtualType()); });
            End();
        }
    }

    void Injectors() {
        for (uint16_t i = 0; i < chrom_.GetInjectorsCount(); ++i) {
            CInjector& injector = *chrom_.GetInjector(i);
            Section("INJECTOR");
            Keys(Injector(), injector, [&](std::string_view key) {
                // The compensation is printed as a signed number, and the reader takes it back bit for bit.
                return key == "VirtualType" ? std::to_string(injector.GetVirtualType())
                                            : std::to_string(static_cast<int32_t>(injector.GetCompensation()));
            });
            End();
        }
    }

    void Thermostats() {
        for (uint16_t i = 0; i < chrom_.GetThermostatsCount(); ++i) {
            platform::Con().Printf("Therm-%d\n", i);
            Section("THERMOSTAT");
            Keys(Thermostat(), *chrom_.GetThermostat(i));
            End();
        }
    }

    void Regulators() {
        for (uint16_t i = 0; i < chrom_.GetRegulatorsCount(); ++i) {
            platform::Con().Printf("Reg-%d\n", i);
            Section("REGULATOR");
            Keys(Regulator(), *chrom_.GetRegulator(i));
            End();
        }
    }

    void Periferies() {
        for (uint16_t i = 0; i < chrom_.GetExtDevsCount(); ++i) {
            Perifery(*chrom_.GetExtDev(i));
        }
    }

private:
    CChromatograph& chrom_;
    CPanel& panel_;
};

}  // namespace

// Builds the whole configuration text and returns it without writing a file. The CONFIG section
// comes first, then each kind of element in this fixed order; the order of these calls is the
// order of sections in the output.
std::string ConfigFileText(CChromatograph& chrom, CPanel& panel) {
    ConfigWriter w(chrom, panel);
    w.Section("CONFIG");
    w.Key("Name", kConfigFileName);
    w.End();

    w.Channels();
    w.Taps();
    w.Valves();
    w.Detectors();
    w.Vaporizers();
    w.SingleTherms();
    w.Doors();
    w.GasIndicators();
    w.InPorts();
    w.Injectors();
    w.Thermostats();
    platform::Con().Print("7\n");
    w.Regulators();
    w.Periferies();
    return w.Text();
}
