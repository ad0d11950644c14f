#include "params/ElementParams.h"

// Not written yet: stores nothing and reads nothing.
void SetDetectorParam(const ElementParamRequest&, const ParamValue&) {}
void GetDetectorParam(const ElementParamRequest&, std::string&) {}
