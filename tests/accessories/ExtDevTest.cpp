/*
 * Checks the base accessory device: its initial state, how its component number is chosen, how it
 * stores commands, extended type, version text and error flags, its bounded receive and send frame
 * queues, and how method slot calls behave on the base and on a kind reached through CExtDev or
 * CElement. Each test builds its own device, so the tests share no state.
 */
#include "accessories/ExtDev.h"

#include <gtest/gtest.h>

#include <cstring>

#include "accessories/AGS.h"
#include "regulation/Thermostat.h"

namespace {

using namespace std::string_literals;

// A zeroed frame whose first data byte tags it, so the queue tests can check which frames were
// kept and in what order.
PeripheralCadr Frame(uint8_t first, uint8_t length = 3) {
    PeripheralCadr frame{};
    frame.Length = length;
    frame.Data[0] = first;
    return frame;
}

TEST(ExtDev, NewDeviceHasTheInitialValues) {
    CExtDev dev;
    EXPECT_EQ(dev.GetPortNumber(), 0);
    EXPECT_EQ(dev.IsConnected(), 0);
    // -1 stands for no command pending.
    EXPECT_EQ(dev.GetExtCommand(), -1);
    EXPECT_EQ(dev.GetCommandParam(), 0);
    EXPECT_EQ(dev.GetAnalysisState(), 0);
    EXPECT_EQ(dev.GetSeriesState(), 0);
    EXPECT_FALSE(dev.IsMethodChanged());
    EXPECT_FALSE(dev.IsConfigChanged());
    // Flag 0 is set on a new device, and flags 1 to 19 are clear.
    EXPECT_TRUE(dev.HasErrorCode(0));
    for (uint8_t code = 1; code < 20; ++code) {
        EXPECT_FALSE(dev.HasErrorCode(code)) << int(code);
    }
    EXPECT_FALSE(dev.HasErrorCode(20));
    EXPECT_EQ(dev.GetVirtualType(), 0);
    EXPECT_EQ(dev.GetVirtualNumber(), 0);
    EXPECT_EQ(dev.GetExtType(), 0);
    EXPECT_EQ(dev.GetExtPort(), 0);
    EXPECT_EQ(dev.GetVersion(), "");
    EXPECT_EQ(dev.GetThermostat(), nullptr);
    EXPECT_EQ(dev.GetModification(), 0);
    EXPECT_EQ(dev.GetReceivedDataCount(), 0u);
    EXPECT_EQ(dev.GetDataToSendCount(), 0u);
    // The creator, not the constructor, gives the element its kind.
    EXPECT_EQ(dev.GetType(), 0);
    EXPECT_EQ(dev.GetSubType(), 0);
}

TEST(ExtDev, ComponentNumberFollowsThePortOrTheManualNumber) {
    struct Case {
        uint8_t virtualType, virtualNumber, port;
        uint16_t number;
    };
    // Virtual type 0 numbers from the port plus one, so port 255 gives 256 without wrapping; type
    // 1 numbers from the virtual number plus one and ignores the port.
    const Case cases[] = {
        {0, 0, 0, 1},
        {0, 7, 2, 3},
        {1, 2, 5, 3},
        {1, 0, 4, 1},
        {0, 0, 255, 256},
    };
    for (const Case& c : cases) {
        CExtDev dev;
        dev.SetVirtualType(c.virtualType);
        dev.SetVirtualNumber(c.virtualNumber);
        dev.SetPortNumber(c.port);
        // Read through CElement to check that the number reaches callers holding the root type.
        CElement* element = &dev;
        EXPECT_EQ(element->GetCompNumber(), c.number) << int(c.virtualType) << " " << int(c.port);
    }
}

TEST(ExtDev, CommandsReadSignedAndClearToNone) {
    CExtDev dev;
    dev.SetExtCommand(EXT_COMMAND_START);
    dev.SetCommandParam(200);
    EXPECT_EQ(dev.GetExtCommand(), 0);
    // 200 comes back as a signed byte: 200 − 256 = −56.
    EXPECT_EQ(dev.GetCommandParam(), -56);
    dev.ClearExtCommand();
    EXPECT_EQ(dev.GetExtCommand(), -1);
}

TEST(ExtDev, ExtTypeFiveAloneConnects) {
    CExtDev dev;
    dev.SetExtType(5);
    // Only 5 reports connected; the stored type reads back whatever was set.
    EXPECT_EQ(dev.IsConnected(), 1);
    dev.SetExtType(4);
    EXPECT_EQ(dev.IsConnected(), 0);
    EXPECT_EQ(dev.GetExtType(), 4);
}

TEST(ExtDev, VersionTextIsStoredWithoutControlBytes) {
    // The device's text later goes into PC entries and INI lines, where a line end would start a new one.
    CExtDev dev;
    // The s suffix keeps the embedded \0 in the string, so it reaches SetVersion.
    dev.SetVersion("V2.1\r\nName=x\0y"s);
    const std::string version = dev.GetVersion();
    EXPECT_EQ(version.find_first_of("\r\n\0"s), std::string::npos);
    // The input also had 14 characters, so each control byte is replaced rather than dropped.
    EXPECT_EQ(version.size(), 14u);
    EXPECT_EQ(version.substr(0, 4), "V2.1");
    dev.SetVersion("1.07 rev B");
    EXPECT_EQ(dev.GetVersion(), "1.07 rev B");
}

TEST(ExtDev, ManualDeviceIsKindTwelve) {
    CExtDev dev;
    EXPECT_FALSE(dev.IsManualExtDev());
    dev.SetSubType(EXT_DEV_ED);
    EXPECT_TRUE(dev.IsManualExtDev());
}

TEST(ExtDev, ErrorFlagsFollowTheReportedCodes) {
    CExtDev dev;
    dev.SetErrorCode(7);
    // SetErrorCode leaves flag 0 set; only ClearNoErrorFlag clears it.
    dev.ClearNoErrorFlag();
    EXPECT_TRUE(dev.HasErrorCode(7));
    EXPECT_FALSE(dev.HasErrorCode(0));
    dev.SetErrorCode(19);
    EXPECT_TRUE(dev.HasErrorCode(19));
    // Resetting restores flag 0 and clears the others.
    dev.ResetErrorCodes();
    EXPECT_TRUE(dev.HasErrorCode(0));
    EXPECT_FALSE(dev.HasErrorCode(7));
    EXPECT_FALSE(dev.HasErrorCode(19));
}

TEST(ExtDev, CodeBeyondTheTableIsNotStored) {
    // A device frame can carry any byte; a code past the last flag must not write beyond the table.
    CExtDev dev;
    // Marks a neighbouring field, so the checks below can show that a refused code writes nothing
    // next to the table.
    dev.SetModification(0xAB);
    for (int code = 20; code < 256; ++code) {
        dev.SetErrorCode(static_cast<uint8_t>(code));
        EXPECT_FALSE(dev.HasErrorCode(static_cast<uint8_t>(code)));
    }
    EXPECT_TRUE(dev.HasErrorCode(0));
    for (uint8_t code = 1; code < 20; ++code) {
        EXPECT_FALSE(dev.HasErrorCode(code));
    }
    EXPECT_EQ(dev.GetVirtualType(), 0);
    EXPECT_EQ(dev.GetModification(), 0xAB);
}

TEST(ExtDev, ReceivedQueueRefusesTheEleventhFrame) {
    CExtDev dev;
    for (uint8_t i = 0; i < 11; ++i) {
        // The eleventh frame is refused rather than pushing out the oldest, as the pops of 0 to 9
        // show.
        dev.AddReceivedData(Frame(i));
    }
    EXPECT_EQ(dev.GetReceivedDataCount(), 10u);
    PeripheralCadr out{};
    for (uint8_t i = 0; i < 10; ++i) {
        dev.PopReceivedData(out);
        EXPECT_EQ(out.Length, 3);
        EXPECT_EQ(out.Data[0], i);
    }
    EXPECT_EQ(dev.GetReceivedDataCount(), 0u);
}

TEST(ExtDev, SendQueueRefusesTheTwentyFirstFrameAndPeekKeepsTheOldest) {
    CExtDev dev;
    for (uint8_t i = 0; i < 21; ++i) {
        dev.AddDataToSend(Frame(i));
    }
    EXPECT_EQ(dev.GetDataToSendCount(), 20u);
    PeripheralCadr out{};
    // Peeking twice returns the oldest frame both times without removing it.
    dev.PeekDataToSend(out);
    dev.PeekDataToSend(out);
    EXPECT_EQ(out.Data[0], 0);
    EXPECT_EQ(dev.GetDataToSendCount(), 20u);
    for (uint8_t i = 0; i < 20; ++i) {
        dev.PeekDataToSend(out);
        EXPECT_EQ(out.Data[0], i);
        dev.PopDataToSend();
    }
    EXPECT_EQ(dev.GetDataToSendCount(), 0u);
    dev.PopDataToSend();  // nothing left: no effect
    EXPECT_EQ(dev.GetDataToSendCount(), 0u);
}

TEST(ExtDev, EmptyQueuesAnswerLengthZeroAndLeaveTheRestOfTheRecord) {
    CExtDev dev;
    PeripheralCadr out;
    // The 0x5A fill shows which bytes the empty queues leave untouched.
    std::memset(&out, 0x5A, sizeof out);
    // An empty pop sets only Length to 0.
    EXPECT_EQ(dev.PopReceivedData(out).Length, 0);
    EXPECT_EQ(out.Data[0], 0x5A);
    EXPECT_EQ(out.Data[511], 0x5A);
    EXPECT_EQ(out.Start, 0x5A);
    std::memset(&out, 0x5A, sizeof out);
    EXPECT_EQ(dev.PeekDataToSend(out).Length, 0);
    EXPECT_EQ(out.Data[100], 0x5A);
}

TEST(ExtDev, BaseMethodSlotsKeepNothing) {
    CExtDev dev;
    CThermostat thermostat;
    thermostat.SetIsoThermsCount(METHOD_SLOT_NEW, 4);
    const uint16_t workSteps = thermostat.GetIsoThermsCount(METHOD_SLOT_WORK);
    // Makes sure a copy of the new slot into the work slot would show up in the check below.
    ASSERT_NE(workSteps, 4);
    dev.SetThermostat(&thermostat);
    CExtDev* base = &dev;
    // The base copy leaves the thermostat's work slot as it was.
    base->CopyMethod(METHOD_SLOT_WORK, METHOD_SLOT_NEW);
    EXPECT_EQ(thermostat.GetIsoThermsCount(METHOD_SLOT_WORK), workSteps);
    EXPECT_EQ(base->GetMethod(0), nullptr);
    AgsMethodRecord record;
    // The base keeps no record, so the slot still reads nullptr afterwards.
    base->SetMethod(0, &record);
    base->ResetMethod(0);
    base->ClearComputerData(0);
    base->CopyMethod(1, 0);
    EXPECT_EQ(base->GetMethod(0), nullptr);
    EXPECT_EQ(base->GetGasTypeForReg(0), 0);
}

TEST(ExtDev, MethodSlotsDispatchToTheKindThroughTheRoot) {
    CAGS ags;
    CExtDev* dev = &ags;
    CElement* element = &ags;
    AgsMethodRecord record;
    record.SetTapTemp(120.0f);
    record.SetInjectionsCount(4);
    dev->SetMethod(METHOD_SLOT_COMP2, &record);
    // The copy through CElement reaches CAGS, which fills the work slot from COMP2.
    element->CopyMethod(METHOD_SLOT_WORK, METHOD_SLOT_COMP2);
    auto* work = static_cast<AgsMethodRecord*>(dev->GetMethod(METHOD_SLOT_WORK));
    ASSERT_NE(work, nullptr);
    // 120.0 degrees is stored as 1200 tenths.
    EXPECT_EQ(work->GetTapTempRaw(), 1200u);
    EXPECT_EQ(work->GetInjectionsCount(), 4);
    dev->ResetMethod(METHOD_SLOT_WORK);
    // Resetting the work slot leaves COMP2 unchanged.
    EXPECT_EQ(ags.GetMethod(METHOD_SLOT_WORK)->GetTapTempRaw(), 0u);
    EXPECT_EQ(ags.GetMethod(METHOD_SLOT_COMP2)->GetTapTempRaw(), 1200u);
    // Deleting through the root destroys the whole device.
    CElement* owned = new CAGS;
    delete owned;
}

}  // namespace
