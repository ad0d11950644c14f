// Accessory frames of every type and length through the frame handlers, over a model with an accessory of
// every kind on the link's ports. The model keeps at most one accessory per port, each of the kind its
// port's type code names; texts kept hold no control bytes; the frames queued for a port stay bounded.
// Input: byte 0 picks which kinds sit on which ports; then records of [port and type, length, payload...].
// Not 1000 inputs/s: each input detects seven accessories afresh, each numbered, configured and sent its method.
#include <algorithm>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/BON.h"
#include "accessories/Conditioner.h"
#include "accessories/CryoHub.h"
#include "accessories/DesorberPB.h"
#include "accessories/HydroSensor.h"
#include "accessories/Pyrolysis.h"
#include "accessories/PyrolysisPB.h"
#include "accessories/TDesorber.h"
#include "instrument/Panel.h"
#include "link/AccessoryHandlers.h"
#include "link/ExtPanel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "model/MessageQueue.h"
#include "services/RemoveList.h"

namespace {

// Type codes of the twelve kinds, by ExtDevKind.
constexpr uint8_t kFuzzKindCodes[] = {10, 2, 1, 7, 14, 4, 16, 17, 18, 19, 20, 23};

struct HandlerUnit {
    HandlerUnit() {
        panel.Wiring().globalTime = &time;
        panel.Wiring().removeList = &removeList;
        panel.Wiring().eventQueue = &events;
        panel.Wiring().panelQueue = &messages;
        // No platform: queued frames stay queued, and nothing is written.
        link.Init(&panel, nullptr);
    }
    ClockThread time;
    RemoveList removeList;
    EventQueue events;
    PanelQueue messages;
    CPanel panel;
    CExtPanel link;
};

bool HasControlByte(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    if (size < 1) {
        return 0;
    }
    static HandlerUnit* unit = new HandlerUnit();
    auto chrom = std::make_unique<CChromatograph>();
    CChannel channel(&unit->time);
    channel.SetType(TYPE_CHAN);
    chrom->AddChannel(channel);
    unit->panel.Wiring().chrom = chrom.get();
    // Every kind sits on one of the link's seven ports (kinds beyond the ports wait for the next input):
    // detected through its own ident frame, as on a line.
    for (uint8_t port = 0; port < CExtPanel::kPortCount; ++port) {
        const uint8_t code = kFuzzKindCodes[(data[0] + port) % std::size(kFuzzKindCodes)];
        unit->link.SetPortDevType(port, CExtPanel::kNoDevice);
        PeripheralCadr ident{};
        ident.Length = 3;
        ident.Data[0] = 2;
        ident.Data[1] = code;
        ExtFrameDeviceProcessing(unit->link, port, ident);
    }

    size_t pos = 1;
    while (pos + 2 <= size) {
        const uint8_t port = static_cast<uint8_t>((data[pos] >> 3) % CExtPanel::kPortCount);
        const uint8_t type = static_cast<uint8_t>(data[pos] & 0x07);
        const size_t length = std::min<size_t>(data[pos + 1], size - pos - 2);
        PeripheralCadr frame{};
        // The record keeps the bytes of the frame before it past its length, as the reading thread's does.
        std::fill(std::begin(frame.Data), std::end(frame.Data), static_cast<uint8_t>(0xA5));
        frame.Data[0] = type;
        std::copy(data + pos + 2, data + pos + 2 + length, frame.Data + 1);
        frame.Length = static_cast<uint8_t>(std::min<size_t>(length + 1, 255));
        pos += 2 + length;
        unit->link.ExtFrameProcessing(port, frame);
    }

    for (uint8_t port = 0; port < CExtPanel::kPortCount; ++port) {
        FUZZ_CHECK(unit->link.GetQueuedPeripheralFrames(port) <= CExtPanel::kPeripheralOutboxFrames);
        int onPort = 0;
        for (uint16_t i = 0; i < chrom->GetExtDevsCount(); ++i) {
            CExtDev* device = chrom->GetExtDev(i);
            FUZZ_CHECK(!HasControlByte(device->GetVersion()));
            if (device->GetPortNumber() != port) {
                continue;
            }
            ++onPort;
            const DetectRow* row = FindDetectRow(unit->link.GetPortDevType(port));
            FUZZ_CHECK(row != nullptr && row->kind == device->GetSubType());
        }
        FUZZ_CHECK(onPort <= 1);
    }
    unit->panel.Wiring().chrom = nullptr;
    while (!unit->removeList.Empty()) {
        unit->removeList.PopFront();
    }
    return 0;
}
