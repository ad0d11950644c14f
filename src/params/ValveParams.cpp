#include "params/ElementParams.h"

// Not written yet: stores nothing and reads nothing.
void SetClapanParam(const ElementParamRequest&, const ParamValue&) {}
void GetClapanParam(const ElementParamRequest&, std::string&) {}
void SetDoorParam(const ElementParamRequest&, const ParamValue&) {}
void GetDoorParam(const ElementParamRequest&, std::string&) {}
