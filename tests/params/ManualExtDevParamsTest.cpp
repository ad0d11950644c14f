// The parameter rows of the manual external device (ED): its cycle times, its links to a tap, a valve and a
// regulator, its external type and ready input, and the cycle run with times set through the rows.
#include <gtest/gtest.h>

#include <string>

#include "accessories/ManualExtDev.h"
#include "control/ChannelCycle.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/ModelRig.h"
#include "model/Tap.h"
#include "params/ParamAccess.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Regulator.h"

namespace {

using model_rig::Make;

// A fresh manual ED is added to the model in SetUp, and every test reads and writes its rows
// through the element parameter access in a given method slot.
class ManualExtDevParamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &rig.clock;
        device = Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
        chrom.AddExtDev(device);
    }

    CTap* AddTap(uint8_t physical) {
        auto* tap = Make<CTap>(TYPE_TAP, 0);
        tap->SetPhysicalNumber(physical);
        chrom.AddTap(tap);
        return tap;
    }
    CClapan* AddClapan(uint8_t physical) {
        auto* clapan = Make<CClapan>(TYPE_CLAPAN, 0);
        clapan->SetPhysicalNumber(physical);
        chrom.AddClapan(clapan);
        return clapan;
    }
    CRegulator* AddRegulator(uint8_t board, uint8_t onBoard) {
        auto* regulator = Make<CRegulator>(TYPE_REG, 1);
        regulator->SetBoardNumber(board);
        regulator->SetNumberOnBoard(onBoard);
        regulator->SetChannelCount(1);
        chrom.AddRegulator(regulator);
        return regulator;
    }
    // addrClass also serves as the source, so class 1 writes come from the first PC. The sub-index
    // is always 0, and the slot defaults to the working one.
    void Set(uint32_t param, const ParamValue& value, uint32_t addrClass = 0, uint8_t slot = METHOD_SLOT_WORK) {
        SetElementParametr(panel, chrom, addrClass, device->GetUniqueNumber(), param, 0, value,
                                 static_cast<ParamSource>(addrClass), slot);
    }
    // Always reads as class 0 and source 0 from the working slot; the buffer starts as "buffer" so
    // a row that writes nothing is visible.
    std::string Get(uint32_t param, uint32_t sub = 0) {
        std::string out = "buffer";
        return GetElementParametr(panel, chrom, 0, device->GetUniqueNumber(), param, sub, out, 0, METHOD_SLOT_WORK);
    }
    // Notices of the element-description row queued for the first PC, by element.
    std::vector<uint32_t> DescriptionNotices() {
        std::vector<uint32_t> numbers;
        // Every queued change is popped, not only description notices, so the first PC's queue is
        // empty when this returns.
        while (panel.Connections().Changes().Count(1) > 0) {
            const ParamAddress change = panel.Connections().Changes().Pop(1);
            if (change.Param == 163) {
                numbers.push_back(change.Number);
            }
        }
        return numbers;
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig{500000};
    CChromatograph chrom;
    CPanel panel;
    CManualExtDev* device = nullptr;
};

// The byte is the physical number plus one: 1 picks the tap at 0 and 5 the tap at 4. Linking
// disables a tap and clears its regulator, and relinking re-enables the old tap. A notice is
// queued for each tap touched, and 0 unlinks without disabling the last tap.
TEST_F(ManualExtDevParamsTest, TapLinkReleasesTheOldTap) {
    CTap* first = AddTap(0);
    CTap* second = AddTap(4);
    first->SetRegulator(0, AddRegulator(0, 0));

    Set(294, ParamValue::Byte(1));
    EXPECT_EQ(device->GetTap(), first);
    EXPECT_EQ(first->IsEnabled(), 0);
    EXPECT_EQ(first->GetRegulator(0), nullptr);
    EXPECT_EQ(DescriptionNotices(), std::vector<uint32_t>{first->GetUniqueNumber()});
    EXPECT_EQ(Get(294), "1");

    Set(294, ParamValue::Byte(5));
    EXPECT_EQ(device->GetTap(), second);
    EXPECT_EQ(first->IsEnabled(), 1);
    EXPECT_EQ(DescriptionNotices(), (std::vector<uint32_t>{first->GetUniqueNumber(), second->GetUniqueNumber()}));

    Set(294, ParamValue::Byte(0));
    EXPECT_EQ(device->GetTap(), nullptr);
    EXPECT_EQ(second->IsEnabled(), 1);
    EXPECT_EQ(Get(294), "0");
}

// Byte 3 picks the valve at physical 2 and disables it. Byte 0 re-enables it but keeps the link,
// so the row still reads 3. Row 284 reads per sub-index, and sub 3 leaves the buffer untouched.
TEST_F(ManualExtDevParamsTest, ValveLinkByPhysicalNumberPlusOne) {
    CClapan* atTwo = AddClapan(2);
    AddClapan(5);
    Set(283, ParamValue::Byte(3));
    EXPECT_EQ(device->GetValve(), atTwo);
    EXPECT_EQ(atTwo->IsEnabled(), 0);
    EXPECT_EQ(Get(283), "3");
    EXPECT_EQ(DescriptionNotices(), std::vector<uint32_t>{atTwo->GetUniqueNumber()});

    // 0 releases the valve from its channels but keeps the link.
    Set(283, ParamValue::Byte(0));
    EXPECT_EQ(device->GetValve(), atTwo);
    EXPECT_EQ(atTwo->IsEnabled(), 1);
    EXPECT_EQ(Get(283), "3");

    EXPECT_EQ(Get(284, 0), "0");
    EXPECT_EQ(Get(284, 2), "6");
    EXPECT_EQ(Get(284, 3), "buffer");
}

// Out-of-range bytes fall back to a fixed value (137: 7 gives 4, 188: 9 gives 5, 1208: 3 gives 2),
// while in-range ones are kept. Row 188 also sets the external type, marks the device connected
// and sets the refresh flag, with no method or config change mark.
TEST_F(ManualExtDevParamsTest, ByteRowsTakeTheirDefaults) {
    CRegulator* regulator = AddRegulator(0, 0);
    device->SetRegulator(0, regulator);
    struct Case {
        uint32_t param;
        uint8_t byte;
        const char* read;
    };
    for (const Case& c : {Case{137, 7, "4"}, Case{137, 3, "3"}, Case{188, 9, "5"}, Case{188, 4, "4"},
                          Case{1208, 3, "2"}, Case{1208, 1, "1"}}) {
        Set(c.param, ParamValue::Byte(c.byte));
        EXPECT_EQ(Get(c.param), c.read) << c.param << " " << int(c.byte);
    }
    Set(188, ParamValue::Byte(9));
    EXPECT_EQ(device->GetExtType(), 5);
    EXPECT_EQ(device->IsConnected(), 1);
    EXPECT_EQ(panel.Methods().IsRefreshNewMethod(), 1);
    EXPECT_FALSE(device->IsMethodChanged());
    EXPECT_FALSE(device->IsConfigChanged());
}

// Without a valve the row writes nothing and no rerun is logged. With the valve at physical 1
// linked by byte 2, byte 4 stores start position 1 and logs the rerun.
TEST_F(ManualExtDevParamsTest, ValveStartPositionReRunsTheRunningChannels) {
    Set(1209, ParamValue::Byte(1));  // no valve: nothing
    EXPECT_EQ(Get(1209), "buffer");
    EXPECT_FALSE(console.Contains("RERUNNING METHOD"));

    CClapan* valve = AddClapan(1);
    Set(283, ParamValue::Byte(2));
    Set(1209, ParamValue::Byte(4));
    EXPECT_EQ(valve->GetStartPosition(), 1);
    EXPECT_EQ(Get(1209), "1");
    EXPECT_TRUE(console.Contains("RERUNNING METHOD FROM CHROMATOGRAPH"));
}

TEST_F(ManualExtDevParamsTest, RowsWithoutTheirLinkReadTheBuffer) {
    // Row 169 reads "0" without a gas-channel link. After the device takes the second regulator,
    // it reads that gas channel's equal number plus one.
    EXPECT_EQ(Get(169), "0");  // "GCA=" without gas channel 0
    EXPECT_EQ(Get(166), "buffer");
    EXPECT_EQ(Get(143), "buffer");
    EXPECT_EQ(Get(472), "buffer");
    Set(123, ParamValue::Byte(1));
    std::string out;
    // A direct GetParametr of rows 123 and 1401 reads "0" even after row 123 was written with 1.
    EXPECT_EQ(GetParametr(panel, 0, device->GetUniqueNumber(), 123, 0, out, 0), "0");
    EXPECT_EQ(GetParametr(panel, 0, device->GetUniqueNumber(), 1401, 0, out, 0), "0");  // no event rows

    AddRegulator(0, 0);
    CRegulator* regulator = AddRegulator(0, 1);
    device->SetRegulator(0, regulator);
    EXPECT_EQ(Get(169), std::to_string(regulator->GetGasChannel(0).GetEqualNumber() + 1));
}

// 258 is 1·256 + 2, which selects the regulator at board 1, position 2 and takes it from the tap;
// 259 matches no regulator and clears the device's link.
TEST_F(ManualExtDevParamsTest, RegulatorByBoardAndChannel) {
    CRegulator* regulator = AddRegulator(1, 2);
    CTap* tap = AddTap(0);
    tap->SetRegulator(0, regulator);
    Set(143, ParamValue::Text("258"));
    EXPECT_EQ(device->GetRegulator(0), regulator);
    EXPECT_EQ(tap->GetRegulator(0), nullptr);
    EXPECT_EQ(Get(143), "258");
    EXPECT_EQ(panel.Methods().IsRefreshNewMethod(), 1);

    Set(143, ParamValue::Text("259"));
    EXPECT_EQ(device->GetRegulator(0), nullptr);
}

// The working-slot times are purge 3, sampling 2 and blowing 4, while the COMP1 purge of 60 is
// ignored. Stepping the time from 100 starts the purge, then moves the valve and tap to 1 with a
// start command. At 112 the valve returns to 0 and the series ends.
TEST_F(ManualExtDevParamsTest, CycleRunsWithTimesSetThroughTheRows) {
    CChannel channel(&rig.clock);
    chrom.AddChannel(channel);
    CChannel& running = chrom.GetChannel(0);
    running.AddElement(device);
    CClapan* valve = AddClapan(0);
    CTap* tap = AddTap(0);
    Set(283, ParamValue::Byte(1));
    Set(294, ParamValue::Byte(1));
    Set(188, ParamValue::Byte(5));
    Set(1211, ParamValue::Text("3"));  // purge
    Set(1046, ParamValue::Text("2"));  // sampling
    Set(89, ParamValue::Text("4"));    // blowing
    EXPECT_EQ(Get(1211), "3");
    // Another slot's times do not drive the cycle.
    Set(1211, ParamValue::Text("60"), 1, METHOD_SLOT_COMP1);

    // The cycle only advances while the channel's series is set.
    running.SetSeries(1);
    ExtDevChannelProcessing(running, 100);
    EXPECT_EQ(device->GetCycleState(), MANUAL_CYCLE_PURGE);
    ExtDevChannelProcessing(running, 104);
    EXPECT_EQ(valve->GetCurrentPosition(), 1);
    ExtDevChannelProcessing(running, 107);
    EXPECT_EQ(tap->GetCurrentPosition(), 1);
    EXPECT_EQ(device->GetExtCommand(), EXT_COMMAND_START);
    ExtDevChannelProcessing(running, 111);
    EXPECT_EQ(running.GetSeries(), 1);
    ExtDevChannelProcessing(running, 112);
    EXPECT_EQ(valve->GetCurrentPosition(), 0);
    EXPECT_EQ(running.GetSeries(), 0);
}

TEST_F(ManualExtDevParamsTest, PassesToTheRegulatorAndItsGasChannel) {
    CRegulator* regulator = AddRegulator(0, 0);
    regulator->GetGasChannel(0).SetKind(1);  // flow-controlling, so that modes can be set
    device->SetRegulator(0, regulator);
    auto* inPort = Make<CInPort>(TYPE_INPORT, 1);
    chrom.AddInPort(inPort);
    inPort->SetRegulator(0, regulator);
    auto* injector = Make<CInjector>(TYPE_INJ, 1);  // capillary: the mode follows its regulator
    chrom.AddInjector(injector);
    injector->SetInPort(inPort);

    // The device's regulator runs the working values, whoever writes.
    Set(472, ParamValue::Byte(2), 2, METHOD_SLOT_COMP2);
    // A mode write from class 2 in slot COMP2 lands in the working slot and leaves COMP2 at 0.
    EXPECT_EQ(regulator->GetMode(METHOD_SLOT_WORK, 0), 2);
    EXPECT_EQ(regulator->GetMode(METHOD_SLOT_COMP2, 0), 0);
    EXPECT_EQ(Get(472), "2");

    // The gas channel's programme rows keep the call's slot.
    Set(466, ParamValue::Text("4"), 1, METHOD_SLOT_COMP1);
    // Unlike the mode, the programme point count stays in COMP1, and reading it back through class
    // 1 in COMP1 gives the same 4.
    EXPECT_EQ(regulator->GetGasChannel(0).GetProgramPointCount(METHOD_SLOT_COMP1), 4);
    EXPECT_NE(regulator->GetGasChannel(0).GetProgramPointCount(METHOD_SLOT_WORK), 4);
    std::string out;
    EXPECT_EQ(GetElementParametr(panel, chrom, 1, device->GetUniqueNumber(), 466, 0, out, 1, METHOD_SLOT_COMP1), "4");
}

}  // namespace
