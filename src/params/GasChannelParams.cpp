#include "params/ElementParams.h"

// Not written yet: stores nothing and reads nothing.
void SetGasChannelParam(const ElementParamRequest&, const ParamValue&) {}
void GetGasChannelParam(const ElementParamRequest&, std::string&) {}
