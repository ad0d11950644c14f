#include "params/ElementParams.h"

// Not written yet: stores nothing and reads nothing.
void SetThermostatParam(const ElementParamRequest&, const ParamValue&) {}
void GetThermostatParam(const ElementParamRequest&, std::string&) {}
void SetVaporizerParam(const ElementParamRequest&, const ParamValue&) {}
void GetVaporizerParam(const ElementParamRequest&, std::string&) {}
