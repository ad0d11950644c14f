#include "params/ElementParams.h"

// Not written yet: stores nothing and reads nothing.
void SetInPortParam(const ElementParamRequest&, const ParamValue&) {}
void GetInPortParam(const ElementParamRequest&, std::string&) {}
