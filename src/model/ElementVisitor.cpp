// The visitor's fallbacks: each accessory kind is visited as an external device unless a visitor says more.
#include "model/ElementVisitor.h"

#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/BON.h"
#include "accessories/Conditioner.h"
#include "accessories/CryoHub.h"
#include "accessories/DesorberPB.h"
#include "accessories/HydroSensor.h"
#include "accessories/ManualExtDev.h"
#include "accessories/Pyrolysis.h"
#include "accessories/PyrolysisPB.h"
#include "accessories/TDesorber.h"

// The cast sends the call to the virtual Visit(CExtDev&), so a visitor that overrides only that
// method handles every accessory kind alike. Without the cast, Visit(device) would pick this same
// overload and recurse without end.
void CElementVisitor::Visit(CAGS& device) { Visit(static_cast<CExtDev&>(device)); }
void CElementVisitor::Visit(CALS& device) { Visit(static_cast<CExtDev&>(device)); }
void CElementVisitor::Visit(CAVS& device) { Visit(static_cast<CExtDev&>(device)); }
void CElementVisitor::Visit(CBON& device) { Visit(static_cast<CExtDev&>(device)); }
void CElementVisitor::Visit(CConditioner& device) { Visit(static_cast<CExtDev&>(device)); }
void CElementVisitor::Visit(CCryoHub& device) { Visit(static_cast<CExtDev&>(device)); }
void CElementVisitor::Visit(CDesorberPB& device) { Visit(static_cast<CExtDev&>(device)); }
void CElementVisitor::Visit(CHydroSensor& device) { Visit(static_cast<CExtDev&>(device)); }
void CElementVisitor::Visit(CManualExtDev& device) { Visit(static_cast<CExtDev&>(device)); }
void CElementVisitor::Visit(CPyrolysis& device) { Visit(static_cast<CExtDev&>(device)); }
void CElementVisitor::Visit(CPyrolysisPB& device) { Visit(static_cast<CExtDev&>(device)); }
// A visitor whose override of a kind's Visit calls this base fallback still reaches its own
// Visit(CExtDev&) override, because that call is virtual.
void CElementVisitor::Visit(CTDesorber& device) { Visit(static_cast<CExtDev&>(device)); }
