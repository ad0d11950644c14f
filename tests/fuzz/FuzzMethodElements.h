#pragma once

// The elements the method-file fuzzers load into: one of every kind a method file has a section for.
#include "FuzzSupport.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace fuzzsupport {

struct MethodElements {
    CTap* tap;
    CClapan* valve;
};

// A thermostat heating the column, a flame detector and a tap fed by a three-channel regulator; a valve;
// a capillary injector fed by a vaporizer through an in-port that owns the valve.
inline MethodElements AddMethodElements(CChromatograph& chrom) {
    auto* thermostat = Make<CThermostat>(TYPE_THERM);
    thermostat->SetBoardNumber(1);
    thermostat->SetHeaterNumber(2);
    chrom.AddThermostat(thermostat);
    auto* regulator = Make<CRegulator>(TYPE_REG);
    regulator->SetBoardNumber(1);
    regulator->SetNumberOnBoard(1);
    regulator->SetChannelCount(3);
    chrom.AddRegulator(regulator);
    auto* tap = Make<CTap>(TYPE_TAP);
    tap->SetPhysicalNumber(3);
    tap->SetRegulator(0, regulator);
    tap->SetThermostat(thermostat);
    chrom.AddTap(tap);
    auto* valve = Make<CClapan>(TYPE_CLAPAN);
    valve->SetPhysicalNumber(5);
    chrom.AddClapan(valve);
    auto* column = Make<CSingleTherm>(TYPE_ST, CSingleTherm::kSubTypeColumn);
    column->SetThermostat(thermostat);
    chrom.AddSingleTherm(column);

    CDetector* detector = CreateDetector(DET_FID).release();
    detector->SetThermostat(thermostat);
    chrom.AddDetector(detector);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    inPort->SetVaporizer(vaporizer);
    inPort->SetValve(valve);
    chrom.AddInPort(inPort);
    auto* injector = Make<CInjector>(TYPE_INJ, 1);
    injector->SetInPort(inPort);
    chrom.AddInjector(injector);
    return {tap, valve};
}

}  // namespace fuzzsupport
