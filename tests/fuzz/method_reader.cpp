// Method files as a card, an upload or an old unit may hold them, read through the panel's own parameter
// access into a small instrument with accessories. A load changes only the slot it loads (and the working
// slot, for the values a method carries for the running instrument); an accessory load changes only its own
// slot; what the slots hold afterwards reads back as clean lines. Each input is one file's text; its length
// picks the slot and the port.
//
// Writing a slot's method text costs about as much as a load, so the slots are compared by what the model
// holds for them (every value a method file shows, read straight from the elements); only a slot an input
// changed is written out, to see that it reads back clean. A file may ask for programmes of up to 65535
// steps, which would make every later input's checks slow: what one input may lengthen a programme to is
// capped here (what the unit does with long programmes is the parameter fuzzer's).
// Not 1000 inputs/s: an input is three loads through the panel's parameter access, near 1 ms each when sanitized.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "FuzzMethodElements.h"
#include "FuzzSupport.h"
#include "accessories/AGS.h"
#include "accessories/AVS.h"
#include "accessories/ManualExtDev.h"
#include "accessories/TDesorber.h"
#include "files/MethodFormat.h"
#include "files/MethodParams.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "params/ParamValue.h"
#include "regulation/GasChannel.h"

namespace {

// The longest programme an input may ask for, in steps.
constexpr uint32_t kMaxSteps = 16;
// Programmes count their steps in 16 bits, at most three entries a step: an entry index from here on names no
// step of any programme, and the unit refuses it; such entries still reach it.
constexpr uint32_t kBeyondAnyStep = 3u * 0xFFFFu;

// The parameters a method file lengthens a programme with: a step count, or an entry past the programme's end.
constexpr uint32_t kCountParams[] = {165, 466, 467, 468, 504};  // switchings, pressure steps, temperature steps
constexpr uint32_t kEntryParams[] = {469, 470, 471, 505};       // pressure and temperature steps

// The panel's parameter access with the cap: a count above kMaxSteps, or an entry index that would lengthen a
// programme past it, is not passed on.
class CappedParams : public MethodParams {
public:
    explicit CappedParams(MethodParams& params) : params_(params) {}
    std::string Get(const ParamAddress& address) override { return params_.Get(address); }
    void Set(const ParamAddress& address, const std::string& text, uint16_t source) override {
        if (!TooLong(address, ParamValue::Text(text))) {
            params_.Set(address, text, source);
        }
    }
    void SetByte(const ParamAddress& address, uint8_t value, uint16_t source) override {
        if (!TooLong(address, ParamValue::Byte(value))) {
            params_.SetByte(address, value, source);
        }
    }

private:
    static bool TooLong(const ParamAddress& address, const ParamValue& value) {
        if (std::ranges::find(kCountParams, address.Param) != std::end(kCountParams)) {
            return static_cast<uint16_t>(value.GetInt()) > kMaxSteps;  // as the count setters take it
        }
        return std::ranges::find(kEntryParams, address.Param) != std::end(kEntryParams) &&
               address.Sub >= 3 * kMaxSteps && address.Sub < kBeyondAnyStep;
    }
    MethodParams& params_;
};

// Values as words, compared bit for bit.
class Words {
public:
    void Clear() { words_.clear(); }
    void Add(uint32_t word) { words_.push_back(word); }
    void Add(float value) { Add(std::bit_cast<uint32_t>(value)); }
    void Add(const TimeValue& time) { Add(time.Get()); }
    // A step without padding, as its words.
    template <typename Step>
    void AddStep(const Step& step) {
        static_assert(std::is_trivially_copyable_v<Step> && sizeof(Step) % 4 == 0);
        for (const auto word : std::bit_cast<std::array<uint32_t, sizeof(Step) / 4>>(step)) {
            Add(word);
        }
    }
    bool operator==(const Words&) const = default;

private:
    std::vector<uint32_t> words_;
};
static_assert(sizeof(IsoTherm) == 12 && sizeof(IsoBar) == 12);  // no padding: the words are the values

void AddSwitcher(Words& w, const CSwitcher& switcher, uint8_t slot) {
    w.Add(uint32_t{switcher.GetPrelaunch(slot)});
    const SwitchingProgram& program = switcher.GetProgram(slot);
    w.Add(static_cast<uint32_t>(program.size()));
    for (const Switching& step : program) {
        w.Add(step.GetTime());
        w.Add(uint32_t{step.GetPosition()} << 8 | step.IsEnabled());
    }
}

template <typename Program>
void AddProgram(Words& w, const Program& program) {
    w.Add(static_cast<uint32_t>(program.size()));
    for (const auto& step : program) {
        w.AddStep(step);
    }
}

void AddExtDevSlot(Words& w, CExtDev& device, uint8_t slot) {
    if (auto* avs = dynamic_cast<CAVS*>(&device)) {
        AvsMethodRecord& r = *avs->GetMethod(slot);
        for (const uint32_t v : {uint32_t{r.GetInjectionsCount()}, r.GetProbeTempRaw(), r.GetTapTempRaw(),
                                 r.GetBlowingTime().Get(), r.GetSamplingTime().Get(), uint32_t{r.GetPressure1Raw()},
                                 uint32_t{r.GetPressure2Raw()}}) {
            w.Add(v);
        }
    } else if (auto* ags = dynamic_cast<CAGS*>(&device)) {
        AgsMethodRecord& r = *ags->GetMethod(slot);
        for (const uint32_t v : {uint32_t{r.GetInjectionsCount()}, r.GetTapTempRaw(), r.GetAnalysisTime().Get(),
                                 r.GetSamplingTime().Get()}) {
            w.Add(v);
        }
    } else if (auto* tds = dynamic_cast<CTDesorber*>(&device)) {
        TDesorberMethodRecord& r = *tds->GetMethod(slot);
        for (const uint32_t v :
             {uint32_t{r.GetMethodNumber()}, uint32_t{r.GetAnalysisCount()}, uint32_t{r.TapTemp().Raw()},
              uint32_t{r.TransLineTemp().Raw()}, uint32_t{r.GetGasType()}, uint32_t{r.GetBlowingGas()},
              uint32_t{r.GetWaitingDesorbtion()}, uint32_t{r.GetWaitingReady()}, uint32_t{r.GetLeakless()},
              uint32_t{r.GetBuzzer()}, uint32_t{r.GetConfigSaving()}, uint32_t{r.TubeTempPreparing().Raw()},
              static_cast<uint32_t>(r.TrapTempLow().Raw()), uint32_t{r.GetPressureGN()}, r.GetStabTime().Get(),
              uint32_t{r.TubeTempDesorbtion().Raw()}, uint32_t{r.GetFlowDesorbtion()}, r.GetDesorbtionTime().Get(),
              uint32_t{r.TrapTempHigh().Raw()}, uint32_t{r.GetHeatingSpeed()}, r.GetHeatingTime().Get(),
              uint32_t{r.TubeTempCleaning().Raw()}, uint32_t{r.GetCleaningFlow()}, r.GetCleaningTime().Get(),
              r.GetWaitingTime().Get()}) {
            w.Add(v);
        }
    } else if (auto* manual = dynamic_cast<CManualExtDev*>(&device)) {
        ManualMethodRecord& r = *manual->GetMethod(slot);
        for (const uint32_t v : {r.GetPurgeTime().Get(), r.GetBlowingTime().Get(), r.GetSamplingTime().Get()}) {
            w.Add(v);
        }
    }
}

// Two channels, an element of every kind a method file has a section for, and accessories of four kinds on
// ports 1-3 and a manual one.
struct ReaderInstrument {
    ReaderInstrument() {
        panel.Wiring().chrom = &chrom;
        for (uint8_t start = 1; start <= 2; ++start) {
            CChannel channel(nullptr);
            channel.SetType(TYPE_CHAN);
            channel.SetStartNumber(start);
            chrom.AddChannel(channel);
        }
        const fuzzsupport::MethodElements elements = fuzzsupport::AddMethodElements(chrom);

        auto* sampler = fuzzsupport::Make<CAVS>(TYPE_ED, EXT_DEV_HSS);
        sampler->SetPortNumber(1);
        chrom.AddExtDev(sampler);
        auto* gas = fuzzsupport::Make<CAGS>(TYPE_ED, EXT_DEV_GAS);
        gas->SetPortNumber(2);
        chrom.AddExtDev(gas);
        auto* desorber = fuzzsupport::Make<CTDesorber>(TYPE_ED, EXT_DEV_TDS);
        desorber->SetPortNumber(3);
        chrom.AddExtDev(desorber);
        auto* manual = fuzzsupport::Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
        manual->SetTap(elements.tap);
        manual->SetValve(elements.valve);
        chrom.AddExtDev(manual);
    }

    // What the file of every slot shows besides the slot's own values: which elements there are and the numbers
    // they are written and selected by.
    void Layout(Words& w) {
        const auto number = [&](const CElement& element) { w.Add(element.GetUniqueNumber()); };
        for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
            number(chrom.GetChannel(i));
            w.Add(uint32_t{chrom.GetChannel(i).GetStartNumber()});
        }
        for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
            number(*chrom.GetTap(i));
            w.Add(uint32_t{chrom.GetTap(i)->GetPhysicalNumber()} << 8 | chrom.GetTap(i)->GetVirtualType());
        }
        for (uint16_t i = 0; i < chrom.GetClapansCount(); ++i) {
            number(*chrom.GetClapan(i));
            w.Add(uint32_t{chrom.GetClapan(i)->GetPhysicalNumber()});
        }
        for (uint16_t i = 0; i < chrom.GetDetectorsCount(); ++i) {
            CDetector& detector = *chrom.GetDetector(i);
            number(detector);
            w.Add(uint32_t{detector.GetSubType()} << 16 | detector.GetCompNumber());
        }
        for (uint16_t i = 0; i < chrom.GetVaporizersCount(); ++i) {
            number(*chrom.GetVaporizer(i));
            w.Add(uint32_t{chrom.GetVaporizer(i)->GetCompNumber()});
        }
        for (uint16_t i = 0; i < chrom.GetSingleThermsCount(); ++i) {
            number(*chrom.GetSingleTherm(i));
            w.Add(uint32_t{chrom.GetSingleTherm(i)->GetSubType()} << 16 | chrom.GetSingleTherm(i)->GetCompNumber());
        }
        for (uint16_t i = 0; i < chrom.GetInjectorsCount(); ++i) {
            CInjector& injector = *chrom.GetInjector(i);
            number(injector);
            w.Add(uint32_t{injector.GetSubType()} << 16 | injector.GetVirtualType() << 8 | injector.GetVirtualNumber());
        }
        for (uint16_t i = 0; i < chrom.GetInPortsCount(); ++i) {
            number(*chrom.GetInPort(i));
            w.Add(uint32_t{chrom.GetInPort(i)->GetVirtualType()} << 8 | chrom.GetInPort(i)->GetVirtualNumber());
        }
        for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
            number(*chrom.GetThermostat(i));
            w.Add(uint32_t{chrom.GetThermostat(i)->GetBoardNumber()} << 8 | chrom.GetThermostat(i)->GetHeaterNumber());
        }
        for (uint16_t i = 0; i < chrom.GetRegulatorsCount(); ++i) {
            const CRegulator& regulator = *chrom.GetRegulator(i);
            number(regulator);
            w.Add(uint32_t{regulator.GetPhysicalNumberWithBoard()} << 8 | regulator.GetChannelCount());
            for (uint8_t c = 0; c < CBasePress::kGasChannelCount; ++c) {
                number(regulator.GetGasChannel(c));
            }
        }
        for (uint16_t i = 0; i < chrom.GetExtDevsCount(); ++i) {
            number(*chrom.GetExtDev(i));
            w.Add(uint32_t{chrom.GetExtDev(i)->GetSubType()} << 8 | chrom.GetExtDev(i)->GetPortNumber());
        }
    }

    // Every value the slot's method file shows; slot 0's are also the working values every file shows.
    void Slot(Words& w, uint8_t slot) {
        for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
            const ChannelMethod& method = chrom.GetChannel(i).GetMethod(slot);
            for (const TimeValue& time : {method.GetAnalysisTime(), method.GetWaitingTime(), method.GetBlowingTime(),
                                          method.GetEquilibrTime()}) {
                w.Add(time);
            }
            w.Add(uint32_t{method.GetPrelaunch()} << 8 | method.GetBlowing());
        }
        for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
            AddSwitcher(w, *chrom.GetTap(i), slot);
        }
        for (uint16_t i = 0; i < chrom.GetClapansCount(); ++i) {
            AddSwitcher(w, *chrom.GetClapan(i), slot);
        }
        for (uint16_t i = 0; i < chrom.GetDetectorsCount(); ++i) {
            if (const auto* switcher = dynamic_cast<const CSwitcher*>(chrom.GetDetector(i))) {
                AddSwitcher(w, *switcher, slot);
            }
        }
        for (uint16_t i = 0; i < chrom.GetInPortsCount(); ++i) {
            const CInPort& inPort = *chrom.GetInPort(i);
            w.Add(inPort.GetDivision(slot));
            w.Add(inPort.GetSeptumPurge(slot));
            w.Add(inPort.GetSampleVolume(slot));
            w.Add(uint32_t{inPort.GetGasSaver(slot)} << 16 | inPort.GetSplitMode(slot) << 8 |
                  inPort.GetSolventType(slot));
        }
        for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
            w.Add(uint32_t{chrom.GetThermostat(i)->GetPrelaunch(slot)});
            AddProgram(w, chrom.GetThermostat(i)->GetProgram(slot));
        }
        for (uint16_t i = 0; i < chrom.GetRegulatorsCount(); ++i) {
            for (uint8_t c = 0; c < CBasePress::kGasChannelCount; ++c) {
                const CGasChannel& gas = chrom.GetRegulator(i)->GetGasChannel(c);
                w.Add(uint32_t{gas.GetPrelaunch(slot)} << 8 | gas.GetMode(slot));
                AddProgram(w, gas.GetProgram(slot));
            }
        }
        for (uint16_t i = 0; i < chrom.GetExtDevsCount(); ++i) {
            AddExtDevSlot(w, *chrom.GetExtDev(i), slot);
        }
    }

    CChromatograph chrom;
    CPanel panel;
    PanelMethodParams panelParams{panel};
    CappedParams params{panelParams};
};

// What the instrument holds, slot by slot.
struct Held {
    void Take(ReaderInstrument& unit) {
        layout.Clear();
        unit.Layout(layout);
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            slots[slot].Clear();
            unit.Slot(slots[slot], slot);
        }
    }
    Words layout;
    std::array<Words, kMethodSlotCount> slots;
};

// Every slot but the loaded ones holds what it held, and no element came, went or changed its numbers.
void CheckSlotsKept(const Held& before, const Held& after, uint8_t loaded, uint8_t alsoLoaded) {
    FUZZ_CHECK(before.layout == after.layout);
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        if (slot != loaded && slot != alsoLoaded) {
            FUZZ_CHECK(before.slots[slot] == after.slots[slot]);
        }
    }
}

// Whatever a file held, the slot reads back as one line per key.
void CheckReadsBackClean(ReaderInstrument& unit, uint8_t slot) {
    const std::string text = MethodFileText("fuzz", unit.chrom, unit.panel, unit.params, slot);
    FUZZ_CHECK(text.find('\0') == std::string::npos);
    FUZZ_CHECK(text.find('\r') == std::string::npos);
}

struct Fixture {
    Fixture() {
        held.Take(unit);
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            CheckReadsBackClean(unit, slot);
        }
    }
    ReaderInstrument unit;
    Held held;     // as the last input left it
    Held start;    // as this input found it
    Held loaded;   // after a load
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    // Built once: each input is checked against what the slots held just before it.
    static Fixture* fixture = new Fixture();  // lives as long as the process
    ReaderInstrument& unit = fixture->unit;
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const auto slot = static_cast<uint8_t>(size % kMethodSlotCount);

    std::swap(fixture->start, fixture->held);
    ReadMethodFromFile(content, unit.chrom, unit.params, slot);
    fixture->loaded.Take(unit);
    CheckSlotsKept(fixture->start, fixture->loaded, slot, METHOD_SLOT_WORK);

    // All devices, then only the one on a port (4: none is there).
    const auto port = static_cast<uint16_t>(1 + size % 4);
    for (const uint16_t asked : {kAllPorts, port}) {
        std::swap(fixture->held, fixture->loaded);
        ReadPeriferyMethodFromFile(content, unit.chrom, unit.params, slot, asked);
        fixture->loaded.Take(unit);
        CheckSlotsKept(fixture->held, fixture->loaded, slot, slot);
    }
    std::swap(fixture->held, fixture->loaded);

    // The slots this input left as they were read back clean already.
    for (uint8_t s = 0; s < kMethodSlotCount; ++s) {
        if (fixture->held.slots[s] != fixture->start.slots[s]) {
            CheckReadsBackClean(unit, s);
        }
    }
    return 0;
}
