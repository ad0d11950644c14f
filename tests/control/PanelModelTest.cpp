// The panel over a real model: channel count, signature, existing elements, per-connection data.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "control/NewChannel.h"
#include "control/ConfigSignature.h"
#include "control/InstrumentActions.h"
#include "instrument/Panel.h"
#include "accessories/ExtDev.h"
#include "model/ModelRig.h"
#include "link/Fcs16.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/ClockThread.h"
#include "model/Door.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "services/NameDictionary.h"
#include "model/LangStrings.h"
#include "model/LangStringNumbers.h"

namespace {

using model_rig::Make;

// Tests the panel over a real chromatograph model. The areas covered are: channel count changes
// that add, share and merge channel members; the configuration signature and its check; which
// elements count as new; clearing per-connection data; change notices; lookup by device name;
// emergency stop; and copying between method slots. This helper rebuilds a signature's check part
// by feeding each value, cut to its low 8 bits, in order through Fcs16Update from a fixed seed.
// The fixture's helpers add detectors and regulators to chrom, the model that SetUp wires into the
// panel.
uint16_t CheckOf(std::initializer_list<uint32_t> bytes) {
    uint16_t v = 0x1234;
    for (uint32_t b : bytes) {
        v = Fcs16Update(v, static_cast<uint8_t>(b));
    }
    return v;
}

// SetUp wires only the model, so tests that need a device list or a clock wire those themselves.
class PanelModelTest : public ::testing::Test {
protected:
    void SetUp() override { panel.Wiring().chrom = &chrom; }

    CDetector* AddDetector(uint16_t subType, uint32_t boardUnique) {
        CDetector* detector = CreateDetector(subType).release();
        detector->SetUniqueNumber(boardUnique);
        chrom.AddDetector(detector);
        return detector;
    }
    CRegulator* AddRegulator(uint8_t board, uint8_t numberOnBoard, uint8_t gasKind) {
        auto* regulator = new CRegulator();
        regulator->SetBoardNumber(board);
        regulator->SetNumberOnBoard(numberOnBoard);
        // Only gas channel 0 is given the kind.
        regulator->GetGasChannel(0).SetKind(gasKind);
        chrom.AddRegulator(regulator);
        return regulator;
    }
    CChannel& Channel(uint16_t position) { return chrom.GetChannel(position); }

    platform::sim::CaptureConsole console;
    CChromatograph chrom;
    CPanel panel;
};

}  // namespace

TEST_F(PanelModelTest, ChannelCountZeroMeansOne) {
    panel.SetChannelCount(0);
    // A count of 0 is raised to 1, and the channel is named with the language string followed by
    // its index plus one.
    EXPECT_EQ(panel.GetChannelCount(), 1);
    EXPECT_EQ(Channel(0).GetName(), GetLangString(kLangChannel, 0) + " 1");
    EXPECT_EQ(Channel(0).GetType(), TYPE_CHAN);
}

TEST_F(PanelModelTest, NewChannelIsNamedByItsIndexPlusOne) {
    // A new channel's name is its start number plus one, so start number 2 gives " 3", and it
    // starts in the off stage.
    AddChannel(panel.GetGlobalTime(), chrom, 2);
    ASSERT_EQ(chrom.GetChannelsCount(), 1);
    EXPECT_EQ(Channel(0).GetName(), GetLangString(kLangChannel, 0) + " 3");
    EXPECT_EQ(Channel(0).GetStartNumber(), 2);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_OFF);
}

TEST_F(PanelModelTest, GrowingSharesTheColumnButNotTheDetectors) {
    panel.SetChannelCount(1);
    CSingleTherm* column = Make<CSingleTherm>(TYPE_ST, 1);
    // A kNotStored result would leave the column unused, so the test stops here rather than go on
    // with it.
    ASSERT_NE(chrom.AddSingleTherm(column), CChromatograph::kNotStored);
    CSingleTherm* other = Make<CSingleTherm>(TYPE_ST, 2);
    chrom.AddSingleTherm(other);
    CDetector* detector = AddDetector(0, 500);
    CSingleTherm* loose = Make<CSingleTherm>(TYPE_ST, 1);
    chrom.AddSingleTherm(loose);
    // After this removal, loose serves no channel at all, unlike column, which stays in channel 0.
    Channel(0).RemoveElement(loose);  // serves no channel, so it is not shared

    // Growing to three channels copies the subtype 1 column into each new channel, but it does not
    // copy the detector or the subtype 2 single therm.
    panel.SetChannelCount(3);
    ASSERT_EQ(panel.GetChannelCount(), 3);
    for (uint16_t c = 0; c < 3; ++c) {
        EXPECT_TRUE(Channel(c).HasElement(column)) << c;
        EXPECT_EQ(Channel(c).HasElement(detector), c == 0) << c;
        EXPECT_EQ(Channel(c).HasElement(other), c == 0) << c;
        EXPECT_FALSE(Channel(c).HasElement(loose)) << c;
    }
    EXPECT_EQ(Channel(2).GetName(), GetLangString(kLangChannel, 0) + " 3");
}

TEST_F(PanelModelTest, ShrinkingMovesMembersToTheFirstChannelOnceAndLeavesInjectors) {
    panel.SetChannelCount(3);
    CTap* tap = Make<CTap>(TYPE_TAP);
    chrom.AddTap(tap);
    CClapan* clapan = Make<CClapan>(TYPE_CLAPAN);
    chrom.AddClapan(clapan);
    CVaporizer* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    CDetector* detector = AddDetector(0, 500);
    CSingleTherm* single = Make<CSingleTherm>(TYPE_ST, 2);
    chrom.AddSingleTherm(single);
    CExtDev* device = Make<CExtDev>(TYPE_ED, EXT_DEV_AS);
    chrom.AddExtDev(device);
    CInjector* injector = Make<CInjector>(TYPE_INJ);
    chrom.AddInjector(injector);
    // The tap stays in the first channel as well; every other member serves channel 2 or 3 only.
    for (CElement* element : std::initializer_list<CElement*>{clapan, vaporizer, detector, single, device, injector}) {
        // Each member is taken out of channel 0 here, so it is left serving only the later
        // channels.
        Channel(0).RemoveElement(element);
    }
    Channel(1).AddElement(tap);
    Channel(1).AddElement(clapan);
    Channel(2).AddElement(clapan);
    Channel(2).AddElement(vaporizer);
    Channel(1).AddElement(detector);
    Channel(2).AddElement(single);
    Channel(2).AddElement(device);
    Channel(2).AddElement(injector);

    // Shrinking moves the members of channels 2 and 3 into the first channel. The clapan, which is
    // in both, and the tap, which is already there, each count once, and the injector is not
    // moved.
    panel.SetChannelCount(1);
    ASSERT_EQ(panel.GetChannelCount(), 1);
    CChannel& first = Channel(0);
    EXPECT_EQ(first.GetTapsCount(), 1);
    EXPECT_EQ(first.GetClapansCount(), 1);
    EXPECT_EQ(first.GetVaporizersCount(), 1);
    EXPECT_EQ(first.GetDetectorsCount(), 1);
    EXPECT_EQ(first.GetSingleThermsCount(), 1);
    EXPECT_EQ(first.GetExtDevsCount(), 1);
    EXPECT_EQ(first.GetInjectorsCount(), 0);
}

TEST_F(PanelModelTest, EmptyConfigurationSignature) {
    EXPECT_EQ(CheckOf({10, 20, 30, 40, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 50}), 4678);
    // For argument 1 the value is 65536 plus the check, so 65536 + 4678 = 70214. Arguments 0 and 2
    // give 0 and 131072, with no check added.
    EXPECT_EQ(panel.GetConfigSignature(1), 70214u);
    EXPECT_EQ(panel.GetConfigSignature(0), 0u);
    EXPECT_EQ(panel.GetConfigSignature(2), 131072u);
    EXPECT_TRUE(CheckConfigSignature(panel, 1, 70214));
    EXPECT_FALSE(CheckConfigSignature(panel, 1, 70215));
}

TEST_F(PanelModelTest, SignatureFeedsEveryPartInItsOrder) {
    auto* heater = new CThermostat();
    heater->SetHeaterNumber(4);
    chrom.AddThermostat(heater);
    AddRegulator(1, 1, 3);  // position 0, board 1
    AddRegulator(0, 2, 5);
    AddRegulator(1, 0, 7);
    CTap* tap = Make<CTap>(TYPE_TAP);
    tap->SetPhysicalNumber(9);
    chrom.AddTap(tap);
    CClapan* clapan = Make<CClapan>(TYPE_CLAPAN);
    clapan->SetPhysicalNumber(2);
    chrom.AddClapan(clapan);
    AddDetector(3, 0x1FF);
    AddDetector(0, 0x210);
    AddDetector(11, 0x333);  // subtypes above 10 feed nothing

    const uint16_t want = CheckOf({5, 10, 23, 5, 28, 3, 27, 7, 20, 9, 30, 2, 40, 0, 0x10, 1, 2, 3, 0xFF, 4, 5, 6, 7,
                                   8, 9, 10, 50});
    // The expected value is 65536 plus the check of the parts' values in order: the thermostat,
    // the regulators, the tap, the clapan and then the detectors.
    EXPECT_EQ(panel.GetConfigSignature(1), 65536u + want);

    panel.Connections().SetMethodLoadMode(1);
    // Signatures are taken as decimal text. While method load mode is 1, a mismatched signature
    // leaves writing disabled for connection 0, and the matching one enables it.
    panel.TakeConfigSignature(1, "70214");  // the empty configuration's
    EXPECT_EQ(panel.Connections().IsWriteEnabled(0), 0);
    panel.TakeConfigSignature(1, std::to_string(65536u + want).c_str());
    EXPECT_EQ(panel.Connections().IsWriteEnabled(0), 1);
}

TEST_F(PanelModelTest, OnlyRecordedKindsCountAsNew) {
    panel.SetChannelCount(1);
    chrom.AddInjector(Make<CInjector>(TYPE_INJ));
    CTap* pcTap = Make<CTap>(TYPE_TAP);
    pcTap->SetVirtualType(TAP_VIRTUAL);
    chrom.AddTap(pcTap);
    chrom.AddVaporizer(Make<CVaporizer>(TYPE_VAP));
    // An injector, a virtual tap and a vaporizer make the channel new, but none of them is a
    // recorded kind for HasNewElements.
    EXPECT_TRUE(Channel(0).IsNew());
    EXPECT_FALSE(panel.HasNewElements());

    CTap* boardTap = Make<CTap>(TYPE_TAP);
    chrom.AddTap(boardTap);
    EXPECT_TRUE(panel.HasNewElements());
    // Marking clears newness on the elements themselves, so the tap reports not new afterwards.
    panel.MarkAllExisting();
    EXPECT_FALSE(panel.HasNewElements());
    EXPECT_FALSE(boardTap->IsNew());

    AddRegulator(0, 0, 0);
    EXPECT_TRUE(panel.HasNewElements());
    panel.MarkAllExisting();
    AddDetector(0, 1);
    EXPECT_TRUE(panel.HasNewElements());
}

TEST_F(PanelModelTest, ClearingOneConnectionLeavesTheOthers) {
    CDetector* detector = AddDetector(0, 7);
    detector->AddSample(SampleRecord{}, 1.0f);
    auto* door = new CDoor();
    chrom.AddDoor(door);
    door->PushValue(3);

    // Clearing connection 1 empties only index 1 of the detector's raw samples and the door's
    // values, leaving indexes 0 and 2 with one entry each.
    panel.ClearConnectionData(1);
    for (uint8_t c = 0; c < 3; ++c) {
        EXPECT_EQ(detector->GetRawSampleCount(c), c == 1 ? 0u : 1u) << int(c);
        EXPECT_EQ(door->GetValueCount(c), c == 1 ? 0u : 1u) << int(c);
    }
    // kNoConnection clears no connection's data.
    panel.ClearConnectionData(CPanel::kNoConnection);
    EXPECT_EQ(detector->GetRawSampleCount(0), 1u);
    EXPECT_EQ(door->GetValueCount(2), 1u);
}

TEST_F(PanelModelTest, HeaterPowerNoticeNamesTheChromatograph) {
    chrom.SetUniqueNumber(0);
    panel.NotifyChanged(0, 12, 631, 0, 0, 0);
    // This notice queues two records on source 2. The second one addresses the chromatograph's
    // unique number, which is set to 0 here.
    EXPECT_EQ(panel.Connections().Changes().Count(2), 2u);
    panel.Connections().Changes().Pop(2);
    EXPECT_EQ(panel.Connections().Changes().Pop(2), (ParamAddress{0, 0, 83, 0}));
}

TEST_F(PanelModelTest, ElementByDeviceNameAndNumber) {
    NameDictionary names;
    names.Add("VVT", DevNameKey{TYPE_TAP, TAP_MPV_FRAMED});
    CTap* tap = Make<CTap>(TYPE_TAP);
    tap->SetVirtualType(TAP_MPV_FRAMED);
    chrom.AddTap(tap);
    // An unknown name finds nothing, and the known name resolves through the dictionary's type and
    // subtype to the tap with that component number.
    EXPECT_EQ(CPanel::GetElementByDevName(names, chrom, "NONE", tap->GetCompNumber()), nullptr);
    EXPECT_EQ(CPanel::GetElementByDevName(names, chrom, "VVT", tap->GetCompNumber()), tap);
}

TEST_F(PanelModelTest, EmergencyStopWithoutPowerModuleSwitchesEveryChannelOff) {
    DeviceList boards;
    auto gas = std::make_unique<CDevice>();
    gas->SetType(kBoardGasModule);
    boards.push_back(std::move(gas));
    panel.Wiring().deviceList = &boards;
    panel.SetChannelCount(2);
    Channel(0).SetStage(STAGE_READY);
    Channel(1).SetStage(STAGE_ANALYSIS);
    // The only board listed is a gas module, so with no power module every channel is set to off,
    // whatever stage it was in.
    panel.EmergencyStop();
    EXPECT_EQ(Channel(0).GetStage(), STAGE_OFF);
    EXPECT_EQ(Channel(1).GetStage(), STAGE_OFF);
}

TEST_F(PanelModelTest, ApplyCurrentMethodCopiesSlotFiveAndReportsSuccess) {
    ClockThread clock;
    panel.Wiring().globalTime = &clock;
    panel.SetChannelCount(2);
    Channel(1).GetMethod(METHOD_SLOT_CURR).SetPrelaunch(1);
    // The current method slot is copied into the work slot of each channel, and a command result
    // of 1 reports success.
    ApplyCurrMethod(panel);
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    EXPECT_EQ(Channel(1).GetMethod(METHOD_SLOT_WORK).GetPrelaunch(), 1);
    EXPECT_EQ(Channel(0).GetMethod(METHOD_SLOT_WORK).GetPrelaunch(), 0);

    // Copying to the new slot and to the current slot both take the work slot as their source, as
    // the prelaunch values show.
    panel.CopyMethodToNewSlot();
    EXPECT_EQ(Channel(1).GetMethod(METHOD_SLOT_NEW).GetPrelaunch(), 1);
    Channel(0).GetMethod(METHOD_SLOT_WORK).SetPrelaunch(1);
    panel.CopyMethodToCurrSlot();
    EXPECT_EQ(Channel(0).GetMethod(METHOD_SLOT_CURR).GetPrelaunch(), 1);
    EXPECT_EQ(panel.GoToCooling(), 1);
}
