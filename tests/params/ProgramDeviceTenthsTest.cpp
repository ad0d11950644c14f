// The programme pyrolyser's and desorber's 16-bit tenths written as numbers: a value beyond the field holds at
// its end, so the device never receives a wrapped temperature.
#include <gtest/gtest.h>

#include <string>

#include "accessories/DesorberPB.h"
#include "accessories/PyrolysisPB.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "params/ParamAccess.h"

namespace {

class ProgramDeviceTenthsTest : public ::testing::Test {
protected:
    void SetUp() override { panel.Wiring().chrom = &chrom; }

    template <typename Device>
    Device* AddDevice(uint16_t kind) {
        auto* device = model_rig::Make<Device>(TYPE_ED, kind);
        chrom.AddExtDev(device);
        return device;
    }
    // Every write goes as the unit's: class 0, source 0, sub 0, working slot.
    void Set(CExtDev* device, uint32_t param, const std::string& text) {
        SetElementParametr(panel, chrom, 0, device->GetUniqueNumber(), param, 0, ParamValue::Text(text),
                                 static_cast<ParamSource>(0), METHOD_SLOT_WORK);
    }
    std::string Get(CExtDev* device, uint32_t param) {
        std::string out;
        return GetElementParametr(panel, chrom, 0, device->GetUniqueNumber(), param, 0, out, 0, METHOD_SLOT_WORK);
    }

    CChromatograph chrom;
    CPanel panel;
};

// One written text and the text expected when the same row is read back.
struct TenthsWriteCase {
    uint32_t param;
    const char* written;
    const char* read;
};

// Row 1113 holds unsigned tenths in 16 bits, from 0 to 65535. So 7000 (70000 tenths) holds at
// 6553.5, -5 holds at 0.0, and 123.45 drops its last digit to 123.4.
TEST_F(ProgramDeviceTenthsTest, PyrolyserBakingTempHoldsAtTheFieldsEnd) {
    auto* prl = AddDevice<CPyrolysisPB>(EXT_DEV_PRL);
    const TenthsWriteCase cases[] = {
        {1113, "123.45", "123.4"},
        {1113, "7000", "6553.5"},  // not 446.4
        {1113, "-5", "0.0"},
    };
    for (const TenthsWriteCase& c : cases) {
        Set(prl, c.param, c.written);
        EXPECT_EQ(Get(prl, c.param), c.read) << c.written;
    }
}

// Unsigned rows clamp to 0.0 and 6553.5; 6553.6 is 65536 tenths, one past the end. The cooling
// temperature spans -32768 to 32767 tenths, so -4000 holds at -3276.8 and 4000 at 3276.7.
TEST_F(ProgramDeviceTenthsTest, DesorberMethodTenthsHoldAtTheFieldsEnds) {
    auto* des = AddDevice<CDesorberPB>(EXT_DEV_DES);
    const TenthsWriteCase cases[] = {
        {1073, "7000", "6553.5"},   // "TransLineTemp~"
        {1073, "-1", "0.0"},
        {1113, "6553.6", "6553.5"},  // "BakingTemp~"
        {1131, "250.5", "250.5"},   // "HeatingTemp~"
        {1133, "99999", "6553.5"},  // "Speed~"
        {1132, "-12.5", "-12.5"},   // "CoolingTemp~" is signed
        {1132, "-4000", "-3276.8"},
        {1132, "4000", "3276.7"},
    };
    for (const TenthsWriteCase& c : cases) {
        Set(des, c.param, c.written);
        // The streamed row and text name the case that failed.
        EXPECT_EQ(Get(des, c.param), c.read) << c.param << " " << c.written;
    }
}

}  // namespace
