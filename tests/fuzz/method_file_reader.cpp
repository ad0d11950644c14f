// Method files as a card, an upload or an old unit may hold them, read into a small model: the element
// reader and the external-device reader finish on any text, and every value they hand on lands in the slot
// being loaded (or, for the values a method carries for the running instrument, the working slot); the
// external-device reader writes only to the device on the port it was asked for. Each input is one file's
// text; its length picks the slot and the port.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzMethodElements.h"
#include "FuzzSupport.h"
#include "accessories/ExtDev.h"
#include "files/MethodFormat.h"
#include "files/MethodParams.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Element.h"

namespace {

// Takes what the readers hand on and answers "0" to every read.
class MethodWriteLog : public MethodParams {
public:
    struct Write {
        ParamAddress address;
        bool byte;
    };
    std::string Get(const ParamAddress&) override { return "0"; }
    void Set(const ParamAddress& address, const std::string&, uint16_t) override { writes.push_back({address, false}); }
    void SetByte(const ParamAddress& address, uint8_t, uint16_t) override { writes.push_back({address, true}); }
    std::vector<Write> writes;
};

// One channel with an element of every kind a method file has a section for, and one external device of
// each of four kinds on ports 1-4.
struct MethodModel {
    MethodModel() {
        CChannel channel(nullptr);
        channel.SetType(TYPE_CHAN);
        channel.SetStartNumber(1);
        chrom.AddChannel(channel);

        fuzzsupport::AddMethodElements(chrom);

        const uint16_t kinds[] = {EXT_DEV_AS, EXT_DEV_HSS, EXT_DEV_GAS, EXT_DEV_CND};
        uint8_t port = 1;
        for (uint16_t kind : kinds) {
            auto* device = fuzzsupport::Make<CExtDev>(TYPE_ED, kind);
            device->SetPortNumber(port++);
            chrom.AddExtDev(device);
        }
    }
    CChromatograph chrom;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    // Built once: the readers change only the values of the slot they load, which no check here reads.
    static MethodModel* model = new MethodModel();  // lives as long as the process
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const auto slot = static_cast<uint8_t>(size % kMethodSlotCount);

    MethodWriteLog log;
    ReadMethodFromFile(content, model->chrom, log, slot);
    for (const MethodWriteLog::Write& write : log.writes) {
        FUZZ_CHECK(write.address.Class == slot || write.address.Class == METHOD_SLOT_WORK);
    }

    // All devices, then only the one on a port (5: none is there).
    const uint16_t port = static_cast<uint16_t>(1 + size % 5);
    for (const uint16_t asked : {kAllPorts, port}) {
        log.writes.clear();
        ReadPeriferyMethodFromFile(content, model->chrom, log, slot, asked);
        for (const MethodWriteLog::Write& write : log.writes) {
            FUZZ_CHECK(write.address.Class == slot);
            CExtDev* device = nullptr;
            for (uint16_t i = 0; i < model->chrom.GetExtDevsCount(); ++i) {
                if (model->chrom.GetExtDev(i)->GetUniqueNumber() == write.address.Number) {
                    device = model->chrom.GetExtDev(i);
                }
            }
            FUZZ_CHECK(device != nullptr);
            FUZZ_CHECK(asked == kAllPorts || device->GetPortNumber() == asked);
        }
    }
    return 0;
}
