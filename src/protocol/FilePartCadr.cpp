// One part of the download buffer as a frame entry.
#include "protocol/FilePartCadr.h"

#include <string>

#include "base/TextUtils.h"
#include "instrument/Panel.h"
#include "platform/Console.h"
#include "protocol/TextCadr.h"

void CollectFilePartCadr(CPanel& panel, TextCadrTable& table, uint32_t part) {
    const CPanel::SendFilePart filePart = panel.Transfer().GetSendFilePart(part);
    platform::Con().Printf("dataCadr.Body %d dataCadr.Length %u\n", filePart.Count != 0 ? filePart.Data[0] : 0,
                           filePart.Count);
    std::string hex;
    BytesToHexUpper(hex, filePart.Data.data(), filePart.Count);
    platform::Con().Printf("ss = %zu %.32s\n", hex.size(), hex.c_str());
    if (!TextCadrHasRoom(table)) {
        return;
    }
    TextCadr& cadr = NextTextCadr(table);
    NameTextCadr(cadr, "N", 1, "MSX", "b");
    AddTextCadrValue(cadr, hex);
    platform::Con().Printf("ss.size() = %zu %zu\n", hex.size(), cadr.Values[0].size());
    // For type "b" the count is of bytes, not of texts.
    cadr.ValuesCount = filePart.Count;
    IncTextCadrCount(table);
}
