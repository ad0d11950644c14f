// Work that differs by element kind, done by visiting the element's own class instead of a chain of casts.
#pragma once

class CAGS;
class CALS;
class CAVS;
class CBON;
class CChromatograph;
class CClapan;
class CConditioner;
class CCryoHub;
class CDesorberPB;
class CDetector;
class CExtDev;
class CGasIndicator;
class CHydroSensor;
class CInjector;
class CInPort;
class CManualExtDev;
class CPyrolysis;
class CPyrolysisPB;
class CSingleTherm;
class CTap;
class CTDesorber;
class CThermostat;
class CVaporizer;

// Work that differs by element kind, done over the element's own class: an element hands itself to the kind's
// Visit. Each Visit does nothing unless a visitor overrides it, so a visitor names only the kinds it serves.
class CElementVisitor {
public:
    virtual ~CElementVisitor() = default;

    virtual void Visit(CChromatograph&) {}
    virtual void Visit(CClapan&) {}
    virtual void Visit(CDetector&) {}
    virtual void Visit(CExtDev&) {}
    virtual void Visit(CGasIndicator&) {}
    virtual void Visit(CInjector&) {}
    virtual void Visit(CInPort&) {}
    virtual void Visit(CSingleTherm&) {}
    virtual void Visit(CTap&) {}
    virtual void Visit(CThermostat&) {}
    virtual void Visit(CVaporizer&) {}

    // Each accessory kind reaches Visit(CExtDev&) unless a visitor serves the kind itself (the sampler of
    // every channel reaches the liquid sampler's).
    virtual void Visit(CAGS&);
    virtual void Visit(CALS&);
    virtual void Visit(CAVS&);
    virtual void Visit(CBON&);
    virtual void Visit(CConditioner&);
    virtual void Visit(CCryoHub&);
    virtual void Visit(CDesorberPB&);
    virtual void Visit(CHydroSensor&);
    virtual void Visit(CManualExtDev&);
    virtual void Visit(CPyrolysis&);
    virtual void Visit(CPyrolysisPB&);
    virtual void Visit(CTDesorber&);

protected:
    CElementVisitor() = default;
    CElementVisitor(const CElementVisitor&) = default;
    CElementVisitor& operator=(const CElementVisitor&) = default;
};
