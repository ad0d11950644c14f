#include "params/ElementParams.h"

// Not written yet: stores nothing and reads nothing.
void SetRegulatorParam(const ElementParamRequest&, const ParamValue&) {}
void GetRegulatorParam(const ElementParamRequest&, std::string&) {}
