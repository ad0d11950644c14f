#include "protocol/ElementCadrs.h"

uint16_t CollectRegulatorLinksCadr(CPanel&, TextCadrTable&, uint16_t) { return 0; }
