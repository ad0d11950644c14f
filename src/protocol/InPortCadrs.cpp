#include "protocol/ElementCadr.h"
#include "protocol/ElementCadrs.h"
#include "model/InPort.h"

uint16_t CollectInPortConfigCadr(CPanel& panel, TextCadrTable& table, CInPort& element, uint16_t connection) {
    ElementCadr frame(panel, table, element, connection, 0);
    frame.Header(ElementCadrKeys::kConfigHeader);
    return frame.Count();
}

uint16_t CollectInPortMethodCadr(CPanel& panel, TextCadrTable& table, CInPort& element, uint16_t connection,
                             uint16_t methodSlot) {
    ElementCadr frame(panel, table, element, connection, methodSlot);
    frame.Header(ElementCadrKeys::kMethodHeader);
    return frame.Count();
}
