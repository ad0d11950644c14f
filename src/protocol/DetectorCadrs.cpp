#include "protocol/ElementCadr.h"
#include "protocol/ElementCadrs.h"
#include "regulation/Detector.h"

uint16_t CollectDetectorConfigCadr(CPanel& panel, TextCadrTable& table, CDetector& element, uint16_t connection) {
    ElementCadr frame(panel, table, element, connection, 0);
    frame.Header(ElementCadrKeys::kConfigHeader);
    return frame.Count();
}

uint16_t CollectDetectorMethodCadr(CPanel& panel, TextCadrTable& table, CDetector& element, uint16_t connection,
                             uint16_t methodSlot) {
    ElementCadr frame(panel, table, element, connection, methodSlot);
    frame.Header(ElementCadrKeys::kMethodHeader);
    return frame.Count();
}
