// Configuration files as a card, an old unit or a damaged write may hold them, read into a small simulated
// instrument by the full read, the one-board read and the re-reads of a tap, a heater channel and an
// accessory port. A one-board read and the re-reads make no element; every element made takes a free number;
// whatever was read, the model writes back as clean lines. Each input is one file's text; its length picks the
// board and the numbers the re-reads ask for.
// Not 1000 inputs/s: an input is five reads and a whole write of the model, each key through the parameter access.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzMethodElements.h"
#include "FuzzSupport.h"
#include "accessories/ManualExtDev.h"
#include "accessories/PyrolysisPB.h"
#include "files/ConfigFile.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Door.h"
#include "model/GasIndicator.h"

namespace {

// What the instrument is built with of the kinds a read may make: one tap, in-port and injector, the pyrolyser.
constexpr uint16_t kBuiltTaps = 1;
constexpr uint16_t kBuiltInPorts = 1;
constexpr uint16_t kBuiltInjectors = 1;
constexpr uint16_t kBuiltExtDevs = 1;

// The boards the one-board read may name: none, the thermostat's and the regulator's, one that is missing.
constexpr uint32_t kReadBoards[] = {0x200, 0x300, 0x0ACD, 0xDEAD};

// Two channels, an element of every kind the file has a section for, a door and a pyrolyser on port 3.
struct ConfigInstrument {
    ConfigInstrument() {
        panel.Wiring().chrom = &chrom;
        for (uint8_t start = 0; start < 2; ++start) {
            CChannel channel(nullptr);
            channel.SetType(TYPE_CHAN);
            channel.SetStartNumber(start);
            chrom.AddChannel(channel);
        }
        fuzzsupport::AddMethodElements(chrom);
        chrom.AddDoor(fuzzsupport::Make<CDoor>(TYPE_DOOR));
        auto* pyrolyser = fuzzsupport::Make<CPyrolysisPB>(TYPE_ED, EXT_DEV_PRL);
        pyrolyser->SetPortNumber(3);
        chrom.AddExtDev(pyrolyser);
    }
    // How many elements the reads may have made.
    uint32_t Made() const {
        return chrom.GetTapsCount() + chrom.GetGasIndicatorsCount() + chrom.GetInPortsCount() +
               chrom.GetInjectorsCount() + chrom.GetExtDevsCount();
    }
    // The elements beyond those it was built with leave the model.
    void RemoveMade() {
        while (chrom.GetInjectorsCount() > kBuiltInjectors) {
            chrom.RemoveInjector(chrom.GetInjector(static_cast<uint16_t>(chrom.GetInjectorsCount() - 1)));
        }
        while (chrom.GetInPortsCount() > kBuiltInPorts) {
            chrom.RemoveInPort(chrom.GetInPort(static_cast<uint16_t>(chrom.GetInPortsCount() - 1)));
        }
        while (chrom.GetTapsCount() > kBuiltTaps) {
            chrom.RemoveTap(chrom.GetTap(static_cast<uint16_t>(chrom.GetTapsCount() - 1)));
        }
        while (chrom.GetGasIndicatorsCount() > 0) {
            chrom.RemoveGasIndicator(chrom.GetGasIndicator(static_cast<uint16_t>(chrom.GetGasIndicatorsCount() - 1)));
        }
        while (chrom.GetExtDevsCount() > kBuiltExtDevs) {
            chrom.RemoveExtDev(chrom.GetExtDev(static_cast<uint16_t>(chrom.GetExtDevsCount() - 1)));
        }
    }
    CChromatograph chrom;
    CPanel panel;
};

// The model's file: one line per key, no control bytes, no line a reader would take in pieces.
void CheckWrittenText(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        FUZZ_CHECK(end != std::string::npos);
        FUZZ_CHECK(end - start <= 98);
        for (size_t i = start; i < end; ++i) {
            FUZZ_CHECK(static_cast<unsigned char>(text[i]) >= 0x20 && text[i] != 0x7F);
        }
        start = end + 1;
    }
}

// Virtual numbers of one kind are never shared.
template <typename Get>
void CheckDistinctNumbers(uint16_t count, Get get) {
    for (uint16_t i = 0; i < count; ++i) {
        for (uint16_t j = static_cast<uint16_t>(i + 1); j < count; ++j) {
            FUZZ_CHECK(get(i) != get(j));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    // Built once; the elements an input's reads make leave with the input, so each input starts from the same
    // instrument and leaves no memory behind for the leak check to scan.
    static ConfigInstrument* unit = new ConfigInstrument();  // lives as long as the process
    CChromatograph& chrom = unit->chrom;
    CPanel& panel = unit->panel;
    const std::string_view content(reinterpret_cast<const char*>(data), size);

    // The one-board read and the re-reads make nothing.
    const uint32_t before = unit->Made();
    const uint32_t board = kReadBoards[1 + size % 3];
    ApplyConfigText(content, chrom, panel, board, 0);
    ApplyTapConfigText(content, chrom, panel, static_cast<uint8_t>(200 + size % 56));
    ApplyThermElementConfigText(content, chrom, panel, static_cast<uint8_t>(size % 16));
    ApplyPeriferyConfigText(content, chrom, panel, 0, static_cast<uint16_t>(size % 5));
    FUZZ_CHECK(unit->Made() == before);

    ApplyConfigText(content, chrom, panel, 0, 1);
    CheckDistinctNumbers(chrom.GetGasIndicatorsCount(), [&](uint16_t i) {
        const CGasIndicator* indicator = chrom.GetGasIndicator(i);
        return indicator->GetVirtualType() * 256 + indicator->GetVirtualNumber();
    });
    CheckDistinctNumbers(chrom.GetExtDevsCount(), [&](uint16_t i) { return chrom.GetExtDev(i)->GetPortNumber(); });
    CheckWrittenText(ConfigFileText(chrom, panel));
    unit->RemoveMade();
    FUZZ_CHECK(unit->Made() == before);
    return 0;
}
