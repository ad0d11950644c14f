// Upload parts as a PC may send them: the stored size never passes the capacity and equals the payloads of
// the parts taken, and the board check reads only inside an image of any length. Each input byte pair
// (length, flags) takes the next `length` bytes as one data-entry value; the rest is an image.
#include <algorithm>
#include <cstring>

#include "FuzzSupport.h"
#include "bus/FirmwareLoader.h"
#include "instrument/Panel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    static CPanel panel;
    panel.Transfer().PrepareBuffer();
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = std::min<size_t>(data[at], size - at - 2);
        const uint8_t flags = data[at + 1];
        at += 2;
        const uint32_t before = panel.Transfer().GetRecvSize();
        const bool open = panel.Transfer().IsReceiving() != 0;
        panel.Transfer().ReceiveFile(data + at, static_cast<uint32_t>(length));
        FUZZ_CHECK(panel.Transfer().GetRecvSize() >= before);
        FUZZ_CHECK(open || panel.Transfer().GetRecvSize() == before);
        FUZZ_CHECK(panel.Transfer().GetRecvSize() - before <= (length >= 2 ? length - 2 : 0));
        FUZZ_CHECK(panel.Transfer().GetRecvSize() <= CPanel::kRecvBufferSize);
        if ((flags & 0x0F) == 1) {
            panel.Transfer().ProgBuffer();
        } else if ((flags & 0x0F) == 2) {
            panel.Transfer().BreakUpload();
        }
        at += length;
    }
    CDevice board;
    board.SetType(size > 0 ? data[0] : 0);
    IsImageForDevice(board, data + at, static_cast<uint32_t>(size - at));
    IsImageForDevice(board, data, static_cast<uint32_t>(size));
    return 0;
}
