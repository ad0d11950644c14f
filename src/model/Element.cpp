// The defaults every element shares: gas type, computer number and method copy.
#include "model/Element.h"

uint8_t CElement::GetGasTypeForReg(uint8_t) { return 0; }

uint16_t CElement::GetCompNumber() { return static_cast<uint16_t>(EqualNumber + 1); }

void CElement::CopyMethod(uint8_t, uint8_t) {}
