#include "params/ElementParams.h"

// Not written yet: stores nothing and reads nothing.
void SetInjectorParam(const ElementParamRequest&, const ParamValue&) {}
void GetInjectorParam(const ElementParamRequest&, std::string&) {}
