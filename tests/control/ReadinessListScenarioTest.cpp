// The readiness list on the whole simulated unit: while the test method's zones heat and the flame is still
// out it names them; once they settle and the flame burns those rows are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/SimUnitRig.h"
#include "control/TestMethod.h"
#include "base/TextUtils.h"
#include "model/LangStrings.h"
#include "model/Channel.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "ui/Menu2.h"
#include "ui/MenuNotReadyCollect.h"

namespace readiness_list_scenario_test {

constexpr uint16_t kTemperatureText = 4;
constexpr uint16_t kFlameOutText = 427;
constexpr uint16_t kNoPcText = 488;

class ReadinessListScenario : public ::testing::Test {
protected:
    CChromatograph& Chrom() { return unit.Unit().chrom; }
    CPanel& Panel() { return unit.Unit().panel; }

    // The list as the panel would show it now, with the PC connection flag as given; the model is held.
    std::vector<std::string> List(uint8_t pcConnected) {
        const uint8_t was = Panel().Connections().IsConnected();
        Panel().Connections().SetConnected(pcConnected);
        CMenu2 node;
        node.SetParent(&node);
        MenuNotReadyCollect(&node, Chrom(), Panel());
        Panel().Connections().SetConnected(was);
        std::vector<std::string> titles;
        for (uint8_t i = 0; i < node.GetChildCount(); ++i) {
            // Back from the display's code page: the unit's panel names are not ASCII.
            titles.push_back(DisplayToUtf8(node.GetChild(i)->GetTitle()));
        }
        MenuClearChildren(&node);
        return titles;
    }
    static bool Has(const std::vector<std::string>& list, const std::string& title) {
        return std::find(list.begin(), list.end(), title) != list.end();
    }

    simunit::SimUnitRig unit;
};

TEST_F(ReadinessListScenario, HeatingZonesAndTheUnlitFlameAreListedUntilTheySettle) {
    ASSERT_TRUE(unit.Start());
    ASSERT_TRUE(unit.DriveUntil("RUN: RemoveElements() ", 120));
    CDetector* fid = nullptr;
    CSingleTherm* column = nullptr;
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        ASSERT_EQ(test_method::WriteTestMethod(Chrom(), Panel()), "");
        fid = Chrom().GetDetectorByBoardUniqueNumber(test_method::kFid);
        column = Chrom().GetColumnSingleTherm();
    }
    ASSERT_TRUE(unit.ChannelCommandFromFirstPc(test_method::kRunMethod));
    // The rows as the shipped language file names them.
    const std::string noPc = GetLangString(kNoPcText, 0);
    const std::string fidTemp = GetLangString(kTemperatureText, 0) + " " + fid->GetPanelName();
    const std::string columnTemp = GetLangString(kTemperatureText, 0) + " " + column->GetPanelName();
    const std::string flameOut = GetLangString(kFlameOutText, 0) + " " + fid->GetPanelName();
    ASSERT_FALSE(noPc.empty());

    // The board's baseline with no flame is the unlit reference, once its readings come.
    ASSERT_TRUE(unit.RunUntil([&] { return fid->GetCurrentValue() > 0.0f; }, 10));
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        fid->SaveSignalLevel();
        const std::vector<std::string> heating = List(0);
        ASSERT_FALSE(heating.empty());
        EXPECT_EQ(heating.front(), noPc);
        EXPECT_TRUE(Has(heating, fidTemp)) << ::testing::PrintToString(heating);
        EXPECT_TRUE(Has(heating, columnTemp)) << ::testing::PrintToString(heating);
        EXPECT_TRUE(Has(heating, flameOut)) << ::testing::PrintToString(heating);
        EXPECT_FALSE(Has(List(1), noPc));
    }

    ASSERT_TRUE(unit.RunUntil(
        [&] {
            const std::vector<std::string> list = List(0);
            return static_cast<CPID*>(fid)->IsFlameOn() && !Has(list, fidTemp) && !Has(list, columnTemp) &&
                   !Has(list, flameOut);
        },
        1800));
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        const std::vector<std::string> settled = List(0);
        ASSERT_FALSE(settled.empty());
        EXPECT_EQ(settled.front(), noPc);
    }
}

}  // namespace readiness_list_scenario_test
