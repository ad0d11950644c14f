#include "params/ElementParams.h"

// Not written yet: stores nothing and reads nothing.
void SetExtDevParam(const ElementParamRequest&, const ParamValue&) {}
void GetExtDevParam(const ElementParamRequest&, std::string&) {}
