// The method sections of the programme accessories, the cryo hub and the manual device, written from one slot
// and read back into another through the panel's own parameter access.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "accessories/CryoHub.h"
#include "accessories/DesorberPB.h"
#include "accessories/ManualExtDev.h"
#include "accessories/Pyrolysis.h"
#include "accessories/PyrolysisPB.h"
#include "files/IniWriter.h"
#include "files/MethodFormat.h"
#include "files/MethodParams.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "platform/sim/CaptureConsole.h"

namespace {

// Parameter, sub-index and value text.
struct ProgramSectionValue {
    uint32_t param;
    uint32_t sub;
    std::string text;
    // The defaulted comparison lets one ASSERT_EQ or EXPECT_EQ compare whole vectors, so a
    // difference in any parameter number, sub-index or text of any entry fails the check.
    bool operator==(const ProgramSectionValue&) const = default;
};
using ProgramSectionValues = std::vector<ProgramSectionValue>;

class ProgramDeviceSectionsTest : public ::testing::Test {
protected:
    // Wiring the chromatograph into the panel lets PanelMethodParams reach each added device by
    // its unique number; the panel gets one channel.
    void SetUp() override {
        panel.Wiring().chrom = &chrom;
        panel.SetChannelCount(1);
    }

    template <typename Device>
    Device* AddDevice(uint16_t kind, uint8_t port) {
        // The device's virtual number is set equal to its port, and the chromatograph then holds
        // the device.
        auto* device = model_rig::Make<Device>(TYPE_ED, kind);
        device->SetPortNumber(port);
        device->SetVirtualNumber(port);
        chrom.AddExtDev(device);
        return device;
    }
    // The desorber's work mode takes its value in byte form, as the file reader passes it.
    void SetAll(const CExtDev& device, uint8_t slot, const ProgramSectionValues& values) {
        for (const ProgramSectionValue& v : values) {
            // The address names the method slot, the device's unique number, then the parameter
            // and sub-index, in that order.
            const ParamAddress address{slot, device.GetUniqueNumber(), v.param, v.sub};
            if (v.param == 1136) {
                params.SetByte(address, static_cast<uint8_t>(std::stoi(v.text)), 0);
            } else {
                params.Set(address, v.text, 0);
            }
        }
    }
    // Reads back the same parameter and sub-index pairs in the order of like, so the result lines
    // up element by element with the values that were set. The texts come back as Get formats
    // them, so an expected text such as "600.0" must already be in that form.
    ProgramSectionValues GetAll(const CExtDev& device, uint8_t slot, const ProgramSectionValues& like) {
        ProgramSectionValues read;
        for (const ProgramSectionValue& v : like) {
            read.push_back({v.param, v.sub, params.Get({slot, device.GetUniqueNumber(), v.param, v.sub})});
        }
        return read;
    }

    platform::sim::CaptureConsole console;
    CChromatograph chrom;
    CPanel panel;
    // Declared after panel because it keeps a reference to the panel it is built from.
    PanelMethodParams params{panel};
};

TEST_F(ProgramDeviceSectionsTest, ProgrammesAndMethodValuesComeBackInAnotherSlot) {
    auto* pyrolyser = AddDevice<CPyrolysis>(EXT_DEV_PYR, 1);
    auto* programmes = AddDevice<CPyrolysisPB>(EXT_DEV_PRL, 2);
    auto* desorber = AddDevice<CDesorberPB>(EXT_DEV_DES, 3);
    auto* manual = AddDevice<CManualExtDev>(EXT_DEV_ED, 4);
    // The count first: it sizes the programme, and the desorber's count clears its temperatures.
    const ProgramSectionValues pyrolyserValues = {
        {504, 0, "3"}, {505, 0, "600.0"}, {505, 1, "0.5"}, {505, 5, "20.0"}, {505, 8, "12.5"},
    };
    const ProgramSectionValues programmeValues = {
        {504, 0, "3"}, {1109, 0, "3"}, {1111, 0, "3"}, {505, 0, "100.0"}, {1108, 4, "1.5"}, {1110, 8, "-5.0"},
    };
    const ProgramSectionValues desorberValues = {
        {504, 0, "3"},      {505, 3, "250.0"},  {1073, 0, "200.5"}, {1131, 0, "300.0"}, {1132, 0, "-30.5"},
        {1090, 0, "2.5"},   {1112, 0, "45"},    {1113, 0, "350.0"}, {1133, 0, "4.5"},   {1136, 0, "2"},
    };
    const ProgramSectionValues manualValues = {{89, 0, "120"}, {1046, 0, "15.5"}, {1211, 0, "60"}};
    // Pairs each device with its values so that setting, writing and reading back all walk the
    // same four devices in the same order.
    const std::pair<CExtDev*, const ProgramSectionValues*> devices[] = {
        {pyrolyser, &pyrolyserValues}, {programmes, &programmeValues}, {desorber, &desorberValues},
        {manual, &manualValues}};
    for (const auto& [device, values] : devices) {
        SetAll(*device, METHOD_SLOT_CURR, *values);
        // The round trip in the current slot is checked first, so a later mismatch in the new slot
        // points at the file and not at the parameter access itself.
        ASSERT_EQ(GetAll(*device, METHOD_SLOT_CURR, *values), *values) << device->GetSubType();
    }

    IniWriter writer;
    // Writes the sections of every accessory from the current slot into one text.
    WriteExtDevSections(writer, chrom, params, METHOD_SLOT_CURR);
    const std::string text = writer.Text();
    // The count follows the port directly in the desorber's section, so a reader applying keys in
    // order sets the count before the temperatures it would otherwise clear.
    EXPECT_NE(text.find("[DesorberPB]\nPortNumber=3\nIsoThermsCountA=3\n"), std::string::npos) << text;
    // Read back for every port into the new slot, so each section reaches its own device and no
    // accessory is reset first.
    ReadPeriferyMethodFromFile(text, chrom, params, METHOD_SLOT_NEW, kAllPorts);
    for (const auto& [device, values] : devices) {
        EXPECT_EQ(GetAll(*device, METHOD_SLOT_NEW, *values), *values) << device->GetSubType();
        // Loading a method into a slot this way must not mark the device's method as changed.
        EXPECT_FALSE(device->IsMethodChanged()) << device->GetSubType();
    }
}

}  // namespace
