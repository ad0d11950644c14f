#pragma once

// An instrument with accessories for the accessory parameter tests: the panel's parameter access over a real
// model, with a running clock and the console captured.

#include <gtest/gtest.h>

#include <string>

#include "accessories/ExtDev.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "params/ParamAccess.h"
#include "platform/sim/CaptureConsole.h"

class ExtDevParamsRig : public ::testing::Test {
protected:
    void SetUp() override {
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &rig.clock;
        panel.SetChannelCount(1);
    }

    // A device of the class and kind on the port, owned by the model.
    template <typename Device = CExtDev>
    Device* AddDevice(uint16_t kind, uint8_t port = 0) {
        auto* device = model_rig::Make<Device>(TYPE_ED, kind);
        device->SetPortNumber(port);
        chrom.AddExtDev(device);
        return device;
    }

    void Set(const CExtDev& device, uint32_t param, const ParamValue& value, uint32_t addrClass = 0,
             uint32_t sub = 0) {
        // A PC writes its own copy as its own source; the unit writes as source 0.
        const bool pc = CPanel::IsCompClass(static_cast<uint16_t>(addrClass));
        const auto source = static_cast<ParamSource>(pc ? addrClass : 0);
        SetParametr(panel, addrClass, device.GetUniqueNumber(), param, sub, value, source);
    }
    void Set(const CExtDev& device, uint32_t param, const char* text, uint32_t addrClass = 0) {
        Set(device, param, ParamValue::Text(text), addrClass);
    }
    std::string Get(const CExtDev& device, uint32_t param, uint32_t addrClass = 0, uint32_t sub = 0) {
        std::string out = "stale";
        return GetParametr(panel, addrClass, device.GetUniqueNumber(), param, sub, out, 0);
    }

    platform::sim::CaptureConsole console;
    // 1 h 02 min 03.45 s: the clock fields of the console lines read 02, 03 and 04.
    model_rig::RunningClock rig{360000 + 2 * 6000 + 345};
    CChromatograph chrom;
    CPanel panel;
};
