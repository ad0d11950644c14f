// The gas side for a PC: desired and measured values, the gas channels' settings, programmes and data.
#include "protocol/GasChannelCadr.h"

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "bus/Device.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "params/ParamAccess.h"
#include "protocol/CadrCollect.h"
#include "protocol/KeyStrings.h"
#include "protocol/SignalCadr.h"
#include "protocol/StreamFanOut.h"
#include "protocol/TextCadr.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "services/NameDictionary.h"

namespace {

// Parameter ids read in the working method slot; 692 is the set point of a channel that does not
// regulate flow, while 663-665 belong to flow channels and 691 to every channel.
constexpr uint32_t kGasDesiredInForce = 692;   // "FC*" / "FK"
constexpr uint32_t kGasDesiredPressure = 663;  // "FP*"
constexpr uint32_t kGasDesiredSpeed = 664;     // "FS*"
constexpr uint32_t kGasDesiredFlow = 665;      // "FF*"
constexpr uint32_t kGasMeasuredInMode = 691;   // "Calibration="
constexpr uint32_t kGasBoardPressure = 85;     // "EP"
constexpr uint32_t kGasAmbientCalibration = 86;
// Indexed by the channel's index k in its regulator; an index past 2 falls back to "DF".
constexpr std::array<const char*, 3> kGasDataNames = {"DF", "DS", "DT"};
// Indexed by the reading queue q of a flow channel; a channel that is not a flow channel sends
// "FV" instead.
constexpr std::array<const char*, 3> kGasReadingNames = {"FP", "FS", "FF"};
// At most 20 values are popped into one entry for regulation data, set points and ambient
// pressure, and at most 10 for readings and FV values.
constexpr uint32_t kGasBlockValues = 20;
constexpr uint32_t kGasReadingValues = 10;
constexpr uint16_t kGasSetPointHighest = 1996;
constexpr uint16_t kGasReadingHighest = 1990;
// One below the table capacity; used for the single-view streams "DF"/"DS"/"DT" and the ambient
// "EP".
constexpr uint16_t kGasOneEntryHighest = kTextCadrCapacity - 1;
constexpr uint16_t kInjectorSubtypeCapillary = 1;
// Turns a kPa reading into psi when the panel's pressure units equal kPressUnitsPsi; for example,
// 100 kPa goes out as about 14.504.
constexpr double kKPaToPsi = 0.14503773773;
constexpr uint8_t kPressUnitsPsi = 1;

// Device name used when a channel feeds no element; the channel's own component number goes with
// it, and its names carry no prefix.
const std::string kGasView = "G";

// Reads the value from the working method slot, keyed by the channel's unique number; `number` is
// the connection number handed through.
std::string ReadGasParam(CPanel& panel, CGasChannel& gasChannel, uint32_t paramId, uint16_t number) {
    std::string value;
    GetParametr(panel, METHOD_SLOT_WORK, gasChannel.GetUniqueNumber(), paramId, 0, value, number);
    return value;
}

// An index outside kGasPrefixes gets the first prefix rather than reading past the array.
std::string_view GasPrefix(uint8_t gasIndex) {
    return gasIndex < KeyStrings::kGasPrefixes.size() ? KeyStrings::kGasPrefixes[gasIndex]
                                                      : KeyStrings::kGasPrefixes[0];
}

// An in-port whose injector has no column: its set point is a flow, sent as "FK".
bool IsColumnlessInPort(CChromatograph& chrom, CElement* element) {
    // A null element or any element that is not an in-port never counts as columnless.
    if (element == nullptr || element->GetType() != TYPE_INPORT) {
        return false;
    }
    // The type check above guarantees the cast target is an in-port; an in-port with no injector
    // is not columnless.
    const CInjector* injector = chrom.GetInjectorByInPort(dynamic_cast<CInPort*>(element));
    return injector != nullptr && injector->GetColumnType() == 0;
}

// Decides whether a flow channel sends "FS*"/"FF*" and whether it has three reading queues instead
// of one.
bool IsCapillaryInjector(const CElement* element) {
    return element != nullptr && element->GetType() == TYPE_INJ && element->GetSubType() == kInjectorSubtypeCapillary;
}

// The number that goes with "G": the channel's component number, read through its CElement base.
int32_t GasViewNumber(CGasChannel& gasChannel) { return static_cast<CElement&>(gasChannel).GetCompNumber(); }

// Where a block of the channel goes: under each element it feeds, else under "G".
std::vector<StreamView> GasViews(CPanel& panel, const NameDictionary& names, const std::deque<ElementGasPair>& pairs,
                                 CGasChannel& gasChannel, const std::string& baseName,
                                 const std::string& columnlessName = "") {
    std::vector<StreamView> views;
    // With no fed element there is exactly one view, so callers may use views.front() to rename
    // it.
    if (pairs.empty()) {
        views.push_back({kGasView, GasViewNumber(gasChannel), baseName});
        return views;
    }
    CChromatograph& chrom = *panel.GetChrom();
    for (const ElementGasPair& pair : pairs) {
        // The columnless name is used only when the caller gave one. For example, the set point
        // stream passes "FC"/"FK", so a pair whose in-port's injector has column type 0 gets its
        // prefix + "FK", and any other pair gets its prefix + "FC".
        const bool columnless = !columnlessName.empty() && IsColumnlessInPort(chrom, pair.element);
        views.push_back({GetElementTextName(names, *pair.element), pair.element->GetCompNumber(),
                         std::string(GasPrefix(pair.gasIndex)) + (columnless ? columnlessName : baseName)});
    }
    return views;
}

// Each pair names one element fed by this channel, and its gasIndex picks the prefix of that
// element's parameter names.
std::deque<ElementGasPair> GasPairs(CPanel& panel, CGasChannel& gasChannel) {
    return panel.GetChrom()->GetElementsByGasChannel(gasChannel.GetUniqueNumber());
}

void AddInletTotalFlow(TextCadrTable& table, CInjector& injector) {
    CInPort* inPort = injector.GetInPort();
    // Needs gas channels 0 and 1 and an injector whose column type is not 0; otherwise no "PF" is
    // sent.
    if (inPort == nullptr || !inPort->HasGasChannel(0) || !inPort->HasGasChannel(1) ||
        injector.GetColumnType() == 0) {
        return;
    }
    // Summed in single precision, in this order, as the PC's own figure is.
    float total = inPort->GetGasChannel(0)->GetColumnFlow();
    total += inPort->GetGasChannel(1)->GetFirstReading();
    total += injector.GetLeaklessValue();
    // The fourth term is channel 2's first reading when the in-port has that channel, else the
    // working septum purge.
    total += inPort->HasGasChannel(2) ? inPort->GetGasChannel(2)->GetFirstReading()
                                      : inPort->GetSeptumPurge(METHOD_SLOT_WORK);
    CElement& port = *inPort;
    // Goes out under "P" with the in-port's component number and one decimal; for example, 1.0 +
    // 20.0 + 0.5 + 3.0 gives 24.5.
    AddTypedEntry(table, "P", "PF", port.GetCompNumber(), "f", FormatStreamReal(total, 1));
}

}  // namespace

void AddGasChannelSettingsLinked(CPanel& panel, TextCadrTable& table, CGasChannel& gasChannel,
                                 CElement* regulatorElement, uint16_t number) {
    // Each fed element gets its own settings group, with its own name, number and prefix. The
    // element passed on is the fed one, so the "FK" and capillary checks follow it and not the
    // regulator's element.
    const std::deque<ElementGasPair> pairs = GasPairs(panel, gasChannel);
    if (pairs.empty()) {
        // With no fed element, the regulator's element decides the "FK" and capillary choices, and
        // the names go under "G" without a prefix.
        AddGasChannelSettings(panel, table, gasChannel, regulatorElement, kGasView, GasViewNumber(gasChannel),
                              number, "");
        return;
    }
    for (const ElementGasPair& pair : pairs) {
        AddGasChannelSettings(panel, table, gasChannel, pair.element, GetElementTextName(table.DevNames(), *pair.element),
                              pair.element->GetCompNumber(), number, GasPrefix(pair.gasIndex));
    }
}

void AddGasChannelSettings(CPanel& panel, TextCadrTable& table, CGasChannel& gasChannel, CElement* element,
                           std::string_view devName, int32_t devNumber, uint16_t number, std::string_view prefix) {
    const std::string p(prefix);
    // Every setting goes out with type "f", as the parameter's text read in the working slot.
    auto add = [&](const char* name, uint32_t paramId) {
        AddTypedEntry(table, devName, p + name, devNumber, "f", ReadGasParam(panel, gasChannel, paramId, number));
    };
    // A channel that is not a flow channel sends one set point: "FK" for a columnless in-port,
    // otherwise "FC*". A flow channel sends "FP*", and also "FS*" and "FF*" when it feeds a
    // capillary injector.
    if (!gasChannel.IsFlow()) {
        add(IsColumnlessInPort(*panel.GetChrom(), element) ? "FK" : "FC*", kGasDesiredInForce);
    } else {
        add("FP*", kGasDesiredPressure);
        if (IsCapillaryInjector(element)) {
            add("FS*", kGasDesiredSpeed);
            add("FF*", kGasDesiredFlow);
        }
    }
    add("Calibration=", kGasMeasuredInMode);
}

void CollectGasChannelData(CPanel& panel, TextCadrTable& table, uint8_t connection, CGasChannel& gasChannel,
                           uint8_t k) {
    if (gasChannel.GetDataCount(connection) == 0) {
        return;
    }
    // "Adj" goes once under "G" with four decimals, even when the data itself goes under fed
    // elements.
    AddTypedEntry(table, kGasView, "Adj", GasViewNumber(gasChannel), "f",
                  FormatStreamReal(gasChannel.GetAdjust(), 4));
    const std::deque<ElementGasPair> pairs = GasPairs(panel, gasChannel);
    if (pairs.empty()) {
        AddGasChannelDataStream(panel, table, connection, gasChannel, kGasView, GasViewNumber(gasChannel), k, "");
        return;
    }
    // The pairs share one queue, so values popped for an earlier pair are gone for later ones, and
    // a pair that finds it empty adds nothing.
    for (const ElementGasPair& pair : pairs) {
        AddGasChannelDataStream(panel, table, connection, gasChannel, GetElementTextName(table.DevNames(), *pair.element),
                                pair.element->GetCompNumber(), k, GasPrefix(pair.gasIndex));
    }
}

void AddGasChannelDataStream(CPanel&, TextCadrTable& table, uint8_t connection, CGasChannel& gasChannel,
                             std::string_view devName, int32_t devNumber, uint8_t k, std::string_view prefix) {
    if (gasChannel.GetDataCount(connection) == 0) {
        return;
    }
    // For example, prefix index 1 and k = 2 give kGasPrefixes[1] + "DT".
    const std::string name = std::string(prefix) + kGasDataNames[k < kGasDataNames.size() ? k : 0];
    // The count entry ("DF+", and so on) comes before the values and carries the set point code
    // count, not the queue size.
    AddIntEntry(table, devName, name + "+", devNumber, FormatStreamInt(gasChannel.GetSetPointCodeCount()));
    AddFannedStream(table, {{std::string(devName), devNumber, name}}, kGasOneEntryHighest, "i", [&](TextCadr& cadr) {
        for (uint32_t i = 0; i < kGasBlockValues && gasChannel.GetDataCount(connection) > 0; ++i) {
            AddTextCadrValue(cadr, FormatStreamInt(gasChannel.PopSetPointCode(connection)));
        }
    });
}

void CollectGasChannelSetPoints(CPanel& panel, TextCadrTable& table, uint8_t connection, CGasChannel& gasChannel) {
    // Set points start under "G", but AddGasChannelSetPointStream moves them to the fed elements
    // when there are any.
    if (gasChannel.GetFirstReadingDataCount(connection) > 0) {
        AddGasChannelSetPointStream(panel, table, connection, gasChannel, kGasView, GasViewNumber(gasChannel));
    }
}

void AddGasChannelSetPointStream(CPanel& panel, TextCadrTable& table, uint8_t connection, CGasChannel& gasChannel,
                                 std::string_view devName, int32_t devNumber) {
    if (gasChannel.GetFirstReadingDataCount(connection) == 0) {
        return;
    }
    const std::deque<ElementGasPair> pairs = GasPairs(panel, gasChannel);
    std::vector<StreamView> views = GasViews(panel, table.DevNames(), pairs, gasChannel, "FC", "FK");
    // Only when no element is fed do the caller's device name and number replace "G" and the
    // channel's number.
    if (pairs.empty()) {
        views.front().devName = devName;
        views.front().devNumber = devNumber;
    }
    const bool taken = AddFannedStream(table, views, kGasSetPointHighest, "f", [&](TextCadr& cadr) {
        for (uint32_t i = 0; i < kGasBlockValues && gasChannel.GetFirstReadingDataCount(connection) > 0; ++i) {
            AddTextCadrValue(cadr, FormatStreamReal(gasChannel.PopFirstReading(connection), 3));
        }
    });
    // The count is added only when AddFannedStream reported true.
    if (taken) {
        // The count goes once per channel, under the last place the values went.
        const StreamView& last = views.back();
        AddIntEntry(table, last.devName, last.paramName + "+", last.devNumber,
                    FormatStreamInt(gasChannel.GetFirstReadingCount()));
    }
}

void CollectGasChannelReadings(CPanel& panel, TextCadrTable& table, uint8_t connection, CGasChannel& gasChannel,
                               CElement* regulatorElement) {
    // Gated on queue 0 only, so data in queues 1 and 2 waits until queue 0 also holds some.
    if (gasChannel.GetColumnDataCount(connection, 0) > 0) {
        AddGasChannelReadingStream(panel, table, connection, gasChannel, kGasView, GasViewNumber(gasChannel),
                                   regulatorElement);
    }
}

void AddGasChannelReadingStream(CPanel& panel, TextCadrTable& table, uint8_t connection, CGasChannel& gasChannel,
                                std::string_view devName, int32_t devNumber, CElement* element) {
    const bool flow = gasChannel.IsFlow();
    // Three queues (FP, FS, FF) only for a flow channel feeding a capillary injector; every other
    // channel has queue 0 alone.
    const uint8_t queues = flow && IsCapillaryInjector(element) ? 3 : 1;
    const std::deque<ElementGasPair> pairs = GasPairs(panel, gasChannel);
    const bool psi = panel.Settings().GetPressUnits() == kPressUnitsPsi;
    for (uint8_t q = 0; q < queues; ++q) {
        if (gasChannel.GetColumnDataCount(connection, q) == 0) {
            continue;
        }
        // The channel's pairs are looked up once and reused for every queue; each queue's views
        // are built from them.
        std::vector<StreamView> views = GasViews(panel, table.DevNames(), pairs, gasChannel, flow ? kGasReadingNames[q] : "FV");
        if (pairs.empty()) {
            views.front().devName = devName;
            views.front().devNumber = devNumber;
        }
        AddFannedStream(table, views, kGasReadingHighest, "f", [&](TextCadr& cadr) {
            for (uint32_t i = 0; i < kGasReadingValues && gasChannel.GetColumnDataCount(connection, q) > 0; ++i) {
                double value = 0.0;
                if (!flow) {
                    // A channel that is not a flow channel scales its second reading by 10; for
                    // example, 1.25 goes out as 12.500.
                    value = static_cast<double>(gasChannel.PopSecondReading(connection)) * 10.0;
                } else if (q == 0) {
                    // The pressure stays in single precision and is converted to psi only when the
                    // panel's units ask for it.
                    float pressure = gasChannel.PopSecondReading(connection);
                    if (psi) {
                        pressure = static_cast<float>(static_cast<double>(pressure) * kKPaToPsi);
                    }
                    value = pressure;
                } else {
                    // Queue 1 gives the column speed and queue 2 the column flow.
                    value = q == 1 ? gasChannel.PopColumnSpeed(connection) : gasChannel.PopColumnFlow(connection);
                }
                AddTextCadrValue(cadr, FormatStreamReal(value, 3));
            }
        });
    }
}

void CollectGasChannelFVStream(CPanel& panel, TextCadrTable& table, uint8_t connection, CGasChannel& gasChannel,
                               CElement*) {
    if (gasChannel.GetDriveDataCount(connection) == 0) {
        return;
    }
    // Unlike the set point and reading streams, the FV views are never renamed; with no fed
    // element they stay under "G".
    const std::vector<StreamView> views = GasViews(panel, table.DevNames(), GasPairs(panel, gasChannel), gasChannel, "FV");
    AddFannedStream(table, views, kGasReadingHighest, "f", [&](TextCadr& cadr) {
        for (uint32_t i = 0; i < kGasReadingValues && gasChannel.GetDriveDataCount(connection) > 0; ++i) {
            AddTextCadrValue(cadr, FormatStreamReal(gasChannel.PopDrive(connection), 3));
        }
    });
}

void CollectGasChannelCadr(CPanel& panel, TextCadrTable& table, uint8_t connection, uint16_t number) {
    CChromatograph& chrom = *panel.GetChrom();
    // Null regulator slots are skipped, as are regulators with no served element.
    for (uint16_t r = 0; r < chrom.GetRegulatorsCount(); ++r) {
        CRegulator* regulator = chrom.GetRegulator(r);
        if (regulator == nullptr) {
            continue;
        }
        CElement* served =
            chrom.GetElementByRegulator(static_cast<CElement&>(*regulator).GetUniqueNumber(), nullptr, 0);
        if (served == nullptr) {
            continue;  // its queues wait until the regulator serves an element
        }
        // Each channel follows a fixed order: settings, then regulation data, set points, readings
        // and FV values.
        for (uint8_t k = 0; k < regulator->GetChannelCount(); ++k) {
            CGasChannel& gasChannel = regulator->GetGasChannel(k);
            AddGasChannelSettingsLinked(panel, table, gasChannel, served, number);
            CollectGasChannelData(panel, table, connection, gasChannel, k);
            CollectGasChannelSetPoints(panel, table, connection, gasChannel);
            CollectGasChannelReadings(panel, table, connection, gasChannel, served);
            CollectGasChannelFVStream(panel, table, connection, gasChannel, served);
        }
    }
    AmbientStore& store = chrom.GetAmbientStore();
    const int32_t n = chrom.GetCompNumber();
    // Everything ambient goes under "C" with the chromatograph's number, and only when this
    // connection's pressure queue holds data: first "EP+" with the total count, then the values as
    // float bit patterns, then calibration parameter 86.
    if (store.GetPressureQueueSize(connection) > 0) {
        AddIntEntry(table, "C", "EP+", n, FormatStreamInt(store.GetPressureCount()));
        AddFannedStream(table, {{"C", n, "EP"}}, kGasOneEntryHighest, KeyStrings::kHexWordTypeLetter,
                        [&](TextCadr& cadr) {
                            for (uint32_t i = 0; i < kGasBlockValues && store.GetPressureQueueSize(connection) > 0;
                                 ++i) {
                                AddTextCadrValue(cadr, FormatFloatBits(store.PopPressure(connection)));
                            }
                        });
        AddElementParam(panel, table, "C", n, METHOD_SLOT_WORK, chrom.GetUniqueNumber(), kGasAmbientCalibration,
                        number, 1);
    }
    for (uint16_t i = 0; i < panel.GetDeviceCount(); ++i) {
        CDevice* board = panel.GetDevice(static_cast<uint8_t>(i));
        if (board == nullptr) {
            continue;
        }
        CElement& element = *board;
        const uint16_t kind = element.GetType();
        // A gas module board reads its "EP" as TYPE_GM and a functional-regulator board as
        // TYPE_FR, by the board's equal number; other boards are skipped.
        if (kind == kBoardGasModule || kind == kBoardFuncRegulator) {
            const uint16_t boardClass = kind == kBoardGasModule ? TYPE_GM : TYPE_FR;
            AddElementParam(panel, table, GetDevTextName(table.DevNames(), boardClass, 0),
                            element.GetCompNumber(), boardClass, element.GetEqualNumber(), kGasBoardPressure,
                            number, 1);
        }
    }
    for (uint16_t i = 0; i < chrom.GetInjectorsCount(); ++i) {
        if (CInjector* injector = chrom.GetInjector(i)) {
            // Injectors without a suitable in-port are skipped inside AddInletTotalFlow.
            AddInletTotalFlow(table, *injector);
        }
    }
}
