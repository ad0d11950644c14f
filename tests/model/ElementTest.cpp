/*
 * Tests CElement, the base of the model's elements: its defaults, independent flags, copying,
 * deletion through a base pointer and type codes. It also tests Accept, which calls the visitor's
 * Visit for the element's class, or for a base class when the visitor has none for it; some kinds
 * reach no Visit at all. Two recording visitors each write a name into kind, and each case builds
 * one element, calls Accept and compares the name.
 */
#include "model/Element.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Door.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/MultiPosValve.h"
#include "model/Vaporizer.h"
#include "regulation/Dtp.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

// A fresh element is enabled and new, and reports gas type 0 for any regulator slot.
TEST(ElementTest, NewElementHasDefaults) {
    CElement e;
    EXPECT_EQ(e.GetName(), "");
    EXPECT_EQ(e.GetPanelName(), "");
    EXPECT_EQ(e.GetType(), 0);
    EXPECT_EQ(e.GetSubType(), 0);
    EXPECT_EQ(e.GetUniqueNumber(), 0u);
    EXPECT_EQ(e.GetEqualNumber(), 0u);
    EXPECT_EQ(e.IsArchRead(), 0);
    EXPECT_EQ(e.IsConfigRead(), 0);
    EXPECT_EQ(e.IsEnabled(), 1);
    EXPECT_TRUE(e.IsNew());
    EXPECT_EQ(e.GetGasTypeForReg(5), 0);
}

TEST(ElementTest, ExistFlagMakesElementOld) {
    CElement e;
    e.SetExist();
    EXPECT_FALSE(e.IsNew());
}

// Flags are kept for connections 0 to 2. Setting connection 3 is ignored and it reads 0, and a
// value such as 7 is stored as it is, not as a boolean.
TEST(ElementTest, ComputerFlagsIgnoreConnectionsAboveTwo) {
    CElement e;
    e.SetComputerFlag(0, 1);
    e.SetComputerFlag(2, 7);
    e.SetComputerFlag(3, 1);
    EXPECT_EQ(e.GetComputerFlag(0), 1);
    EXPECT_EQ(e.GetComputerFlag(1), 0);
    EXPECT_EQ(e.GetComputerFlag(2), 7);
    EXPECT_EQ(e.GetComputerFlag(3), 0);
}

// The config-read, arch-read and start marks are separate: setting one, including the start mark,
// leaves arch-read unset.
TEST(ElementTest, ReadMarksAreIndependent) {
    CElement e;
    e.SetConfigRead();
    EXPECT_EQ(e.IsArchRead(), 0);
    EXPECT_NE(e.IsConfigRead(), 0);
    e.SetStartMark();
    EXPECT_EQ(e.IsArchRead(), 0);
    e.SetArchRead();
    EXPECT_NE(e.IsArchRead(), 0);
}

// The copy also keeps the equal number, which is why its comp number reads 3 + 1 = 4.
TEST(ElementTest, CopyKeepsEveryField) {
    CElement e;
    e.SetUniqueNumber(17);
    e.SetEqualNumber(3);
    e.SetName("Column");
    e.SetPanelName("Col-1");
    e.SetType(TYPE_THERM);
    e.SetSubType(6);
    e.SetExist();
    e.SetEnabled(0);
    e.SetArchRead();
    e.SetComputerFlag(1, 1);
    CElement copy = e;
    EXPECT_EQ(copy.GetUniqueNumber(), 17u);
    EXPECT_EQ(copy.GetEqualNumber(), 3u);
    EXPECT_EQ(copy.GetName(), "Column");
    EXPECT_EQ(copy.GetPanelName(), "Col-1");
    EXPECT_EQ(copy.GetType(), TYPE_THERM);
    EXPECT_EQ(copy.GetSubType(), 6);
    EXPECT_FALSE(copy.IsNew());
    EXPECT_EQ(copy.IsEnabled(), 0);
    EXPECT_NE(copy.IsArchRead(), 0);
    EXPECT_EQ(copy.GetComputerFlag(1), 1);
    EXPECT_EQ(copy.GetCompNumber(), 4);
}

namespace {
// The destructor's override compiles only if CElement's destructor is virtual, and it records that
// it ran. The heap array would be reported if deleting through CElement* skipped this class.
struct Holder : CElement {
    explicit Holder(bool& destroyed) : destroyed_(destroyed) {}
    ~Holder() override { destroyed_ = true; }
    std::unique_ptr<int[]> payload = std::make_unique<int[]>(64);
    bool& destroyed_;
};
}  // namespace

TEST(ElementTest, DeletingThroughRootDestroysWholeElement) {
    bool destroyed = false;
    CElement* e = new Holder(destroyed);
    delete e;  // the sanitizer build reports a leak if the subclass's members survive
    EXPECT_TRUE(destroyed);
}

// Element types are character codes, while TYPE_NULL (10) and TYPE_AUX (15) are plain numbers
// below the letters.
TEST(ElementTest, TypeCodesAreTheLettersGtoU) {
    EXPECT_EQ(TYPE_CLAPAN, 'G');
    EXPECT_EQ(TYPE_CHAN, 'I');
    EXPECT_EQ(TYPE_ED, 'R');
    EXPECT_EQ(TYPE_INPORT, 'U');
    EXPECT_EQ(TYPE_NULL, 10);
    EXPECT_EQ(TYPE_AUX, 15);
}

namespace {

// Names the Visit an element reached.
class KindRecorder final : public CElementVisitor {
public:
    // kind starts as "none", so a case whose Accept calls no Visit reads "none".
    std::string kind = "none";

    void Visit(CChromatograph&) override { kind = "chromatograph"; }
    void Visit(CClapan&) override { kind = "clapan"; }
    void Visit(CDetector&) override { kind = "detector"; }
    void Visit(CExtDev&) override { kind = "accessory"; }
    void Visit(CGasIndicator&) override { kind = "gas indicator"; }
    void Visit(CInjector&) override { kind = "injector"; }
    void Visit(CInPort&) override { kind = "in-port"; }
    void Visit(CSingleTherm&) override { kind = "single thermostat"; }
    void Visit(CTap&) override { kind = "tap"; }
    void Visit(CThermostat&) override { kind = "thermostat"; }
    void Visit(CVaporizer&) override { kind = "vaporizer"; }
};

}  // namespace

// A derived kind reaches its base kind's Visit (a multi-position valve is a tap, a flame detector a detector), and
// a kind without a Visit of its own is passed over.
TEST(ElementTest, AnElementReachesTheVisitOfItsKind) {
    struct Case {
        std::unique_ptr<CElement> element;
        std::string kind;
    };
    Case cases[] = {
        {std::make_unique<CChromatograph>(), "chromatograph"},
        {std::make_unique<CClapan>(), "clapan"},
        {std::make_unique<CPID>(), "detector"},
        {std::make_unique<CDTP>(), "detector"},
        {std::make_unique<CManualExtDev>(), "accessory"},
        {std::make_unique<CTDesorber>(), "accessory"},
        {std::make_unique<CGasIndicator>(), "gas indicator"},
        {std::make_unique<CInjector>(), "injector"},
        {std::make_unique<CInPort>(), "in-port"},
        {std::make_unique<CSingleTherm>(), "single thermostat"},
        {std::make_unique<CTap>(), "tap"},
        {std::make_unique<CMultiPosValve>(), "tap"},
        {std::make_unique<CThermostat>(), "thermostat"},
        {std::make_unique<CVaporizer>(), "vaporizer"},
        {std::make_unique<CDoor>(), "none"},
        {std::make_unique<CRegulator>(), "none"},
        {std::make_unique<CElement>(), "none"},
    };
    // A fresh recorder for each case keeps one case's name from carrying over into the next.
    for (Case& c : cases) {
        KindRecorder recorder;
        // KindRecorder has no CTDesorber Visit, so a thermal desorber reaches the accessory's
        // Visit here, unlike below.
        c.element->Accept(recorder);
        EXPECT_EQ(recorder.kind, c.kind) << c.kind;
    }
}

namespace {

// Serves the accessory kinds one by one, and names the one an accessory reached.
class AccessoryRecorder final : public CElementVisitor {
public:
    // Besides the per-kind overloads, Visit(CExtDev&) catches the accessories that have no
    // overload, such as CHydroSensor and CManualExtDev.
    std::string kind = "none";

    void Visit(CExtDev&) override { kind = "accessory"; }
    void Visit(CAGS&) override { kind = "gas sampler"; }
    void Visit(CALS&) override { kind = "liquid sampler"; }
    void Visit(CAVS&) override { kind = "headspace sampler"; }
    void Visit(CBON&) override { kind = "bon"; }
    void Visit(CConditioner&) override { kind = "conditioner"; }
    void Visit(CCryoHub&) override { kind = "cryo hub"; }
    void Visit(CDesorberPB&) override { kind = "programme desorber"; }
    void Visit(CPyrolysis&) override { kind = "pyrolyser"; }
    void Visit(CPyrolysisPB&) override { kind = "programme pyrolyser"; }
    void Visit(CTDesorber&) override { kind = "thermal desorber"; }
};

}  // namespace

// A visitor that serves an accessory kind gets the kind's own class; the sampler of every channel is a liquid
// sampler, and a kind the visitor does not serve reaches the accessory's Visit.
TEST(ElementTest, AnAccessoryReachesTheVisitOfItsKind) {
    struct Case {
        std::unique_ptr<CExtDev> device;
        std::string kind;
    };
    Case cases[] = {
        {std::make_unique<CAGS>(), "gas sampler"},
        {std::make_unique<CALS>(), "liquid sampler"},
        {std::make_unique<CALS3D>(), "liquid sampler"},
        {std::make_unique<CAVS>(), "headspace sampler"},
        {std::make_unique<CBON>(), "bon"},
        {std::make_unique<CConditioner>(), "conditioner"},
        {std::make_unique<CCryoHub>(), "cryo hub"},
        {std::make_unique<CDesorberPB>(), "programme desorber"},
        {std::make_unique<CPyrolysis>(), "pyrolyser"},
        {std::make_unique<CPyrolysisPB>(), "programme pyrolyser"},
        {std::make_unique<CTDesorber>(), "thermal desorber"},
        {std::make_unique<CHydroSensor>(), "accessory"},
        {std::make_unique<CManualExtDev>(), "accessory"},
        {std::make_unique<CExtDev>(), "accessory"},
    };
    // Each device is held as CExtDev, so the overload reached depends on Accept and not on the
    // static type.
    for (Case& c : cases) {
        AccessoryRecorder recorder;
        c.device->Accept(recorder);
        EXPECT_EQ(recorder.kind, c.kind) << c.kind;
    }
}

