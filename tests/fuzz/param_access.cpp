// Parameter set and get by address with any address, source and value a PC, the panel or a file may send,
// over a small instrument: three channels, a vaporizer feeding an injector through an in-port, a flame
// detector. Reads always answer a short text; nothing reads past a value or writes outside a slot.
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Vaporizer.h"
#include "regulation/Detector.h"

namespace {

// Input layout: class, number, param (two bytes), sub, source, form, then the value's bytes.
constexpr size_t kHeader = 8;
// Classes worth hitting, then a raw byte for anything else.
constexpr uint32_t kClasses[] = {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 101};
// Parameters that some table serves, then a raw number.
constexpr uint32_t kParams[] = {89, 122, 191, 201, 202, 203, 204, 210, 213, 214, 215, 1389, 1429};

struct Instrument {
    Instrument() {
        panel.SetChrom(&chrom);
        panel.SetChannelCount(3);
        auto* vaporizer = new CVaporizer();
        vaporizer->SetType(TYPE_VAP);
        chrom.AddVaporizer(vaporizer);
        auto* inPort = new CInPort();
        inPort->SetType(TYPE_INPORT);
        chrom.AddInPort(inPort);
        inPort->SetVaporizer(vaporizer);
        auto* injector = new CInjector();
        injector->SetType(TYPE_INJ);
        chrom.AddInjector(injector);
        injector->SetInPort(inPort);
        chrom.AddDetector(CreateDetector(DET_FID).release());
    }
    CChromatograph chrom;
    CPanel panel;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    if (size < kHeader) {
        return 0;
    }
    Instrument instrument;
    CPanel& panel = instrument.panel;
    const uint32_t addrClass = data[0] < std::size(kClasses) ? kClasses[data[0]] : data[0];
    const uint32_t number = data[1] < 32 ? data[1] : 0xFFFFFF00u | data[1];
    const uint16_t rawParam = static_cast<uint16_t>(data[2] | (data[3] << 8));
    const uint32_t param = rawParam < std::size(kParams) ? kParams[rawParam] : rawParam;
    const uint32_t sub = data[4];
    const ParamSource source = data[5] % 8;
    const std::string text(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
    const ParamValue value = (data[6] & 1) != 0 ? ParamValue::Byte(text.empty() ? 0 : static_cast<uint8_t>(text[0]))
                                                : ParamValue::Text(text);

    panel.SetParametr(addrClass, number, param, sub, value, source);
    std::string out;
    for (uint32_t readClass = 0; readClass <= 6; ++readClass) {
        panel.GetParametr(readClass, number, param, sub, out, source);
        FUZZ_CHECK(out.size() < 256);
        FUZZ_CHECK(std::memchr(out.data(), 0, out.size()) == nullptr);
    }
    // Every stored time stays within 100000 minutes.
    for (uint16_t i = 0; i < instrument.chrom.GetChannelsCount(); ++i) {
        CChannel& channel = instrument.chrom.GetChannel(i);
        FUZZ_CHECK(channel.GetEconomyTime().Get() <= 600000000u);
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            ChannelMethod& method = channel.GetMethod(slot);
            FUZZ_CHECK(method.GetWaitingTime().Get() <= 600000000u);
            FUZZ_CHECK(method.GetBlowingTime().Get() <= 600000000u);
            FUZZ_CHECK(method.GetEquilibrTime().Get() <= 600000000u);
            FUZZ_CHECK(method.GetBlowing() <= 1);
        }
    }
    return 0;
}
