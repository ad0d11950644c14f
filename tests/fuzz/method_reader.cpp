// Method files as a card, an upload or an old unit may hold them, read through the panel's own parameter
// access into a small instrument with accessories. A load changes only the slot it loads (and the working
// slot, for the values a method carries for the running instrument); an accessory load changes only its own
// slot; what the slots hold afterwards reads back as clean lines. Each input is one file's text; its length
// picks the slot and the port.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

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

namespace {

// Two channels, an element of every kind a method file has a section for, and accessories of four kinds on
// ports 1-3 and a manual one.
struct ReaderInstrument {
    ReaderInstrument() {
        panel.SetChrom(&chrom);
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
    // What every slot holds, as a save would write it.
    void Snapshot(std::string (&slots)[kMethodSlotCount]) {
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            slots[slot] = MethodFileText("fuzz", chrom, panel, params, slot);
        }
    }
    CChromatograph chrom;
    CPanel panel;
    PanelMethodParams params{panel};
};

// The keys a method file writes from the working values whatever slot it saves: every slot's text shows them.
constexpr std::string_view kWorkKeys[] = {"EquilibrTime=", "SeptumPurge=", "SampleVolume=", "SolventType=", "Mode="};

// A slot's text without the lines of the working values, when those may have changed.
std::string WithoutWorkLines(const std::string& text, bool workLoaded) {
    if (!workLoaded) {
        return text;
    }
    std::string kept;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line(text.data() + at, end - at);
        bool work = false;
        for (const std::string_view key : kWorkKeys) {
            work = work || line.substr(0, key.size()) == key;
        }
        if (!work) {
            kept.append(line).push_back('\n');
        }
        at = end + 1;
    }
    return kept;
}

// Every slot but the loaded ones holds what it held.
void CheckSlotsKept(const std::string (&before)[kMethodSlotCount], const std::string (&after)[kMethodSlotCount],
                    uint8_t loaded, uint8_t alsoLoaded) {
    const bool workLoaded = loaded == METHOD_SLOT_WORK || alsoLoaded == METHOD_SLOT_WORK;
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        if (slot != loaded && slot != alsoLoaded) {
            FUZZ_CHECK(WithoutWorkLines(before[slot], workLoaded) == WithoutWorkLines(after[slot], workLoaded));
        }
    }
    // Whatever a file held, the slots read back as one line per key.
    for (const std::string& text : after) {
        FUZZ_CHECK(text.find('\0') == std::string::npos);
        FUZZ_CHECK(text.find('\r') == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    // Built once: each input is checked against what the slots held just before it.
    static ReaderInstrument* unit = new ReaderInstrument();  // lives as long as the process
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const auto slot = static_cast<uint8_t>(size % kMethodSlotCount);

    std::string before[kMethodSlotCount];
    std::string after[kMethodSlotCount];
    unit->Snapshot(before);
    ReadMethodFromFile(content, unit->chrom, unit->params, slot);
    unit->Snapshot(after);
    CheckSlotsKept(before, after, slot, METHOD_SLOT_WORK);

    // All devices, then only the one on a port (4: none is there).
    const auto port = static_cast<uint16_t>(1 + size % 4);
    for (const uint16_t asked : {kAllPorts, port}) {
        unit->Snapshot(before);
        ReadPeriferyMethodFromFile(content, unit->chrom, unit->params, slot, asked);
        unit->Snapshot(after);
        CheckSlotsKept(before, after, slot, slot);
    }
    return 0;
}
