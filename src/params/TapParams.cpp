#include "params/ElementParams.h"

// Not written yet: stores nothing and reads nothing.
void SetTapParam(const ElementParamRequest&, const ParamValue&) {}
void GetTapParam(const ElementParamRequest&, std::string&) {}
