// The parameter access of the elements: a request reduced to element and slot, and one table per type.
#pragma once

#include <cstdint>
#include <string>

#include "model/Element.h"
#include "params/ParamValue.h"

class CChromatograph;
class CPanel;

// One element-parameter request, already reduced to the element and its method slot (0-5).
struct ElementParamRequest {
    CPanel& panel;
    CChromatograph& chromatograph;
    CElement& element;
    uint32_t addrClass;
    uint32_t param;
    uint32_t sub;
    ParamSource source;
    uint8_t slot;
};

// The request's element as the class its type's table serves. The table was chosen by the element's type; an
// element whose class is not that type's (never made so) is null here and answers nothing.
template <typename Kind>
Kind* TableElement(const ElementParamRequest& request) {
    return dynamic_cast<Kind*>(&request.element);
}

// The parameter table of one element type: the setter stores `value`, the getter writes the text into `out`
// and leaves it alone for a parameter the type does not have.
using ElementParamSetter = void (*)(const ElementParamRequest& request, const ParamValue& value);
using ElementParamGetter = void (*)(const ElementParamRequest& request, std::string& out);

struct ElementParamRow {
    uint16_t type;
    ElementParamSetter set;  // null: the type has no table yet; nothing is stored
    ElementParamGetter get;  // null: nothing is rendered
};

// The row of an element type; null for a type without one.
const ElementParamRow* FindElementParamRow(uint16_t type);

// The tables of the types, one pair per type.
void SetChannelParam(const ElementParamRequest& request, const ParamValue& value);
void GetChannelParam(const ElementParamRequest& request, std::string& out);
void SetChromatographParam(const ElementParamRequest& request, const ParamValue& value);
void GetChromatographParam(const ElementParamRequest& request, std::string& out);
void SetClapanParam(const ElementParamRequest& request, const ParamValue& value);
void GetClapanParam(const ElementParamRequest& request, std::string& out);
void SetThermostatParam(const ElementParamRequest& request, const ParamValue& value);
void GetThermostatParam(const ElementParamRequest& request, std::string& out);
void SetDetectorParam(const ElementParamRequest& request, const ParamValue& value);
void GetDetectorParam(const ElementParamRequest& request, std::string& out);
void SetVaporizerParam(const ElementParamRequest& request, const ParamValue& value);
void GetVaporizerParam(const ElementParamRequest& request, std::string& out);
void SetSingleThermParam(const ElementParamRequest& request, const ParamValue& value);
void GetSingleThermParam(const ElementParamRequest& request, std::string& out);
void SetTapParam(const ElementParamRequest& request, const ParamValue& value);
void GetTapParam(const ElementParamRequest& request, std::string& out);
void SetRegulatorParam(const ElementParamRequest& request, const ParamValue& value);
void GetRegulatorParam(const ElementParamRequest& request, std::string& out);
void SetDoorParam(const ElementParamRequest& request, const ParamValue& value);
void GetDoorParam(const ElementParamRequest& request, std::string& out);
void SetGasIndicatorParam(const ElementParamRequest& request, const ParamValue& value);
void GetGasIndicatorParam(const ElementParamRequest& request, std::string& out);
void SetExtDevParam(const ElementParamRequest& request, const ParamValue& value);
void GetExtDevParam(const ElementParamRequest& request, std::string& out);
void SetGasChannelParam(const ElementParamRequest& request, const ParamValue& value);
void GetGasChannelParam(const ElementParamRequest& request, std::string& out);
void SetInjectorParam(const ElementParamRequest& request, const ParamValue& value);
void GetInjectorParam(const ElementParamRequest& request, std::string& out);
void SetInPortParam(const ElementParamRequest& request, const ParamValue& value);
void GetInPortParam(const ElementParamRequest& request, std::string& out);
