// The parameters of the instrument as a whole and of its internal boards, read and written by class.
#pragma once

#include <cstdint>
#include <string>

#include "params/ParamValue.h"

class CPanel;

// The instrument as a whole (class 10): the panel's method flags, command results and PC write permission.
void SetInstrumentParam(CPanel& panel, uint32_t param, uint32_t sub, const ParamValue& value, ParamSource source);
void GetInstrumentParam(CPanel& panel, uint32_t param, uint32_t sub, std::string& out);

// The internal boards (classes 11-15), found by kind and EqualNumber (a functional-regulator board by its
// component number on set). The setter queues the address's notice first for classes 12, 13 and 15, and for
// class 14 only when the board exists; class 11 has nothing to set. The getter leaves "0" for a board that
// does not exist, except the amplifiers' data-error rows.
void SetBoardParam(CPanel& panel, uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub,
                   const ParamValue& value, ParamSource source);
void GetBoardParam(CPanel& panel, uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub,
                   std::string& out);
