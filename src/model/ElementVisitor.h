#pragma once

class CChromatograph;
class CClapan;
class CDetector;
class CExtDev;
class CGasIndicator;
class CInjector;
class CInPort;
class CSingleTherm;
class CTap;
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

protected:
    CElementVisitor() = default;
    CElementVisitor(const CElementVisitor&) = default;
    CElementVisitor& operator=(const CElementVisitor&) = default;
};
