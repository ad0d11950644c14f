#include "params/ElementParams.h"

// Not written yet: stores nothing and reads nothing.
void SetGasIndicatorParam(const ElementParamRequest&, const ParamValue&) {}
void GetGasIndicatorParam(const ElementParamRequest&, std::string&) {}
void SetSingleThermParam(const ElementParamRequest&, const ParamValue&) {}
void GetSingleThermParam(const ElementParamRequest&, std::string&) {}
