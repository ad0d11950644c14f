#include "protocol/ElementCadr.h"
#include "protocol/ElementCadrs.h"
#include "accessories/ExtDev.h"

uint16_t CollectExtDevConfigCadr(CPanel& panel, TextCadrTable& table, CExtDev& element, uint16_t connection) {
    ElementCadr frame(panel, table, element, connection, 0);
    frame.Header(ElementCadrKeys::kConfigHeader);
    return frame.Count();
}

uint16_t CollectExtDevMethodCadr(CPanel& panel, TextCadrTable& table, CExtDev& element, uint16_t connection,
                             uint16_t methodSlot) {
    ElementCadr frame(panel, table, element, connection, methodSlot);
    frame.Header(ElementCadrKeys::kMethodHeader);
    return frame.Count();
}
