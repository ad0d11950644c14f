// The valve answers against whatever a valve port delivers: random reads cut into lines by the splitter and
// handed to the handlers of mode 1 (one valve) or mode 2 (valves with IDs), with the valves' last queries
// changing between lines. The model stays within one valve per port and ID, and the texts kept hold no
// control bytes.
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "instrument/Panel.h"
#include "link/ExtPanel.h"
#include "link/ValveAnswers.h"
#include "model/Chromatograph.h"
#include "model/MultiPosValve.h"

namespace {

const char* const kQueries[] = {"VR", "CP", "NP", "ID"};

struct Link {
    Link() {
        // No platform: the link's writes to the port fail quietly.
        link.Init(&panel, nullptr);
    }
    CPanel panel;
    CExtPanel link;
};

bool HasControlByte(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    if (size < 1) {
        return 0;
    }
    static Link* unit = new Link();
    auto chrom = std::make_unique<CChromatograph>();
    unit->panel.Wiring().chrom = chrom.get();
    const uint8_t port = static_cast<uint8_t>((data[0] >> 1) % 3);
    const bool withIds = (data[0] & 1) != 0;
    unit->link.SetVrAnswerStep(port, 0);
    for (uint8_t source = 1; source <= 3; ++source) {
        unit->panel.Connections().Changes().Clear(source);
    }

    PeripheralCarry carry;
    std::vector<PeripheralCadr> lines(kPeripheralCadrs);
    size_t pos = 1;
    for (size_t n : fuzzsupport::ReadSizes(data + 1, size - 1, 64)) {
        if (!withIds && chrom->GetMultiPosValveByPort(port) == nullptr) {
            unit->link.CreateSerialValve(port);
        }
        const int count = SplitTextLines(carry, data + pos, n, lines.data());
        pos += n;
        for (int i = 0; i < count; ++i) {
            const PeripheralCadr& line = lines[i];
            withIds ? ValveBusLineProcessing(unit->link, port, line) : ValveAnswerProcessing(unit->link, port, line);
            // The next answer comes to another query.
            for (uint16_t t = 0; t < chrom->GetTapsCount(); ++t) {
                auto* valve = dynamic_cast<CMultiPosValve*>(chrom->GetTap(t));
                FUZZ_CHECK(valve != nullptr);
                valve->SetLastCommand(kQueries[(line.Data[0] + t) % std::size(kQueries)]);
            }
        }
    }

    FUZZ_CHECK(chrom->GetTapsCount() <= (withIds ? 10 : 1));
    for (uint16_t t = 0; t < chrom->GetTapsCount(); ++t) {
        auto* valve = dynamic_cast<CMultiPosValve*>(chrom->GetTap(t));
        FUZZ_CHECK(valve->GetValveIndex() == port);
        FUZZ_CHECK(!withIds || (valve->GetID() < 10 && chrom->GetMultiPosValveByPortAndID(port, valve->GetID()) == valve));
        FUZZ_CHECK(!HasControlByte(valve->GetVersion()) && !HasControlByte(valve->GetDate()));
        FUZZ_CHECK(valve->GetVersion().size() < 256 && valve->GetDate().size() < 256);
    }
    FUZZ_CHECK(unit->link.GetVrAnswerStep(port) <= 2);
    return 0;
}
