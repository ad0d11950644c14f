// The accessories' method sections written from one slot and read back into another through the panel's own
// parameter access: every key of the samplers' and the desorber's sections comes back as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/TDesorber.h"
#include "files/IniWriter.h"
#include "files/MethodFormat.h"
#include "files/MethodParams.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "platform/sim/CaptureConsole.h"

namespace {

using Values = std::vector<std::pair<uint32_t, std::string>>;

class MethodExtDevSectionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel.Wiring().chrom = &chrom;
        panel.SetChannelCount(1);
    }

    template <typename Device>
    Device* AddDevice(uint16_t kind, uint8_t port) {
        auto* device = model_rig::Make<Device>(TYPE_ED, kind);
        device->SetPortNumber(port);
        chrom.AddExtDev(device);
        return device;
    }
    // The desorber's switches and codes take their value in byte form, as the file reader passes them.
    static bool IsByteParam(const CExtDev& device, uint32_t param) {
        const uint32_t byteParams[] = {1074, 1075, 1076, 1077, 1079, 1080, 1089};
        return device.GetSubType() == EXT_DEV_TDS && std::find(std::begin(byteParams), std::end(byteParams), param) !=
                                                             std::end(byteParams);
    }
    void SetAll(const CExtDev& device, uint8_t slot, const Values& values) {
        for (const auto& [param, text] : values) {
            const ParamAddress address{slot, device.GetUniqueNumber(), param, 0};
            if (IsByteParam(device, param)) {
                params.SetByte(address, static_cast<uint8_t>(std::stoi(text)), 0);
            } else {
                params.Set(address, text, 0);
            }
        }
    }
    // The value texts of the parameters in the slot.
    Values GetAll(const CExtDev& device, uint8_t slot, const Values& like) {
        Values read;
        for (const auto& [param, text] : like) {
            read.emplace_back(param, params.Get({slot, device.GetUniqueNumber(), param, 0}));
        }
        return read;
    }
    std::string WrittenSections(uint8_t slot) {
        IniWriter writer;
        WriteExtDevSections(writer, chrom, params, slot);
        return writer.Text();
    }

    platform::sim::CaptureConsole console;
    CChromatograph chrom;
    CPanel panel;
    PanelMethodParams params{panel};
};

TEST_F(MethodExtDevSectionsTest, SamplerAndDesorberMethodsComeBackInAnotherSlot) {
    auto* liquid = AddDevice<CALS>(EXT_DEV_AS, 1);
    auto* headspace = AddDevice<CAVS>(EXT_DEV_HSS, 2);
    auto* gas = AddDevice<CAGS>(EXT_DEV_GAS, 3);
    auto* desorber = AddDevice<CTDesorber>(EXT_DEV_TDS, 4);
    // Every key of the sections, each with a value of its own as the tables answer it.
    const Values liquidValues = {
        {1002, "1"},  {1003, "12"},  {1004, "5"},  {1005, "3"},  {1006, "4"},  {1007, "12.34"}, {1008, "0.5"},
        {1009, "6"},  {1010, "2"},   {1011, "7"},  {1012, "8"},  {1013, "9"},  {1014, "10"},    {1015, "11"},
        {1016, "13"},
    };
    const Values headspaceValues = {
        {1010, "300"}, {1043, "85.5"}, {1044, "120.0"}, {89, "30.5"}, {1046, "12"}, {1049, "46.4"}, {1050, "2.5"},
    };
    const Values gasValues = {{1010, "4"}, {1044, "80.5"}, {203, "90"}, {1046, "2.5"}};
    const Values desorberValues = {
        {1070, "7"},     {1071, "3"},     {1044, "150.0"}, {1073, "200.5"}, {1074, "2"},     {1075, "3"},
        {1076, "1"},     {1077, "1"},     {1078, "5"},     {1079, "1"},     {1080, "1"},     {1081, "300.0"},
        {1082, "-20.5"}, {1083, "150"},   {1084, "60"},    {1085, "350.0"}, {1086, "40"},    {1087, "180"},
        {1088, "320.0"}, {1089, "2"},     {1090, "30"},    {1091, "400.0"}, {1092, "50"},    {1093, "1000"},
        {1094, "3600"},
    };
    const std::pair<CExtDev*, const Values*> devices[] = {
        {liquid, &liquidValues}, {headspace, &headspaceValues}, {gas, &gasValues}, {desorber, &desorberValues}};
    for (const auto& [device, values] : devices) {
        SetAll(*device, METHOD_SLOT_CURR, *values);
        ASSERT_EQ(GetAll(*device, METHOD_SLOT_CURR, *values), *values) << device->GetSubType();
    }

    const std::string text = WrittenSections(METHOD_SLOT_CURR);
    EXPECT_NE(text.find("[TDS]\nPortNumber=4\nMethodNumber=7\n"), std::string::npos) << text;
    ReadPeriferyMethodFromFile(text, chrom, params, METHOD_SLOT_NEW, kAllPorts);
    for (const auto& [device, values] : devices) {
        EXPECT_EQ(GetAll(*device, METHOD_SLOT_NEW, *values), *values) << device->GetSubType();
    }
    EXPECT_EQ(desorber->GetMethod(METHOD_SLOT_NEW)->GetGasType(), 2);
    // Loaded into the panel's new method, not into what the devices run: nothing is sent.
    for (const auto& [device, values] : devices) {
        EXPECT_FALSE(device->IsMethodChanged()) << device->GetSubType();
    }
}

}  // namespace
