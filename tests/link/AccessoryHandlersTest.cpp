// The accessory frame handlers, detection and removal, called as the reading thread calls them, over a link
// whose threads never start and a model with one channel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/BON.h"
#include "accessories/DesorberPB.h"
#include "accessories/HydroSensor.h"
#include "accessories/TDesorber.h"
#include "instrument/Panel.h"
#include "link/AccessoryHandlers.h"
#include "link/ExtPanel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "params/ParamAccess.h"
#include "platform/Mutex.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"
#include "model/MessageQueue.h"
#include "services/RemoveList.h"

namespace accessory_handlers_test {

using Payload = std::vector<uint8_t>;

// Builds a frame as the reading thread would hand it. The payload is copied to the start of Data,
// and its size is cast to the one-byte Length, so payloads here stay far below 256 bytes. Bytes
// past the payload stay zero because the frame is value-initialised.
PeripheralCadr Frame(const Payload& payload) {
    PeripheralCadr frame{};
    frame.Length = static_cast<uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), frame.Data);
    return frame;
}

// Pops records until the count reaches zero and returns them oldest first. It leaves the queue
// empty, which is how the tests discard earlier posts before checking the next ones.
std::vector<MessageRecord> Drain(MessageQueue& queue) {
    std::vector<MessageRecord> out;
    while (GetMessageCount(queue) > 0) {
        MessageRecord record;
        out.push_back(PopMessageRecord(queue, record));
    }
    return out;
}

// Members are built in declaration order, so the console and clock exist before unit receives
// them. The model, panel and queues also exist before the constructor body wires them in; moving
// unit above console or clock would hand it unbuilt objects.
class AccessoryHandlersTest : public ::testing::Test {
protected:
    // Builds a model with one ordinary channel numbered from 0 and wires the panel to the
    // fixture's model, clock and queues. Only then does the link get its platform and run Init, so
    // everything the handlers reach is in place before they are bound.
    AccessoryHandlersTest()
        : unit(linktest::LoopbackOptions("/tmp/accessory-handlers-unused"), clock, console),
          mainMutex(platform::Mutex::Rank::Main, "mainMutex") {
        CChannel channel(&time);
        channel.SetType(TYPE_CHAN);
        channel.SetStartNumber(0);
        chrom.AddChannel(channel);
        // The handlers find accessories, post messages and events, and queue removals through
        // these wiring pointers, so every check on chrom, messages and events below depends on
        // them.
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &time;
        panel.Wiring().removeList = &removeList;
        panel.Wiring().eventQueue = &events;
        panel.Wiring().panelQueue = &messages;
        link = std::make_unique<CExtPanel>();
        // The platform is set before Init, so the ports the link writes to are the simulated ones
        // whose far ends Queued reads.
        link->SetPlatform(unit);
        // No thread of the link runs: the test is the reading thread, and detection's sending threads stay off.
        unit.SimulatedThreads().FailNextStarts(1000);
        // After Init the handler functions can be called directly with *link, as
        // InitBindsTheHandlersIntoTheReadRoutes confirms.
        link->Init(&panel, &mainMutex);
    }
    // The link is reset in the destructor body, before any member it was given a pointer to is
    // destroyed.
    ~AccessoryHandlersTest() override { link.reset(); }

    // An ident frame with a code and a state, as the reading thread hands it on.
    void Ident(uint8_t port, uint8_t code, uint8_t state = 0) {
        // The first byte, 2, is the ident frame type. The state defaults to 0, so a plain Ident
        // detects an accessory without reporting a code; an ident without its state byte is
        // ignored, as ShortFramesAreIgnored shows.
        ExtFrameDeviceProcessing(*link, port, Frame({2, code, state}));
    }
    // Looks the accessory up in the model by port; null when none is bound to that port.
    CExtDev* Device(uint8_t port) { return chrom.GetExtDevByPortNumber(port); }
    template <class T>
    T& Detected(uint8_t port, uint8_t code) {
        Ident(port, code);
        CExtDev* device = Device(port);
        EXPECT_NE(device, nullptr);
        return *dynamic_cast<T*>(device);
    }
    // The payloads queued for the accessory of a port, oldest first; the queue is written out and read back.
    std::vector<Payload> Queued(uint8_t port) {
        // Flushes the link's port buffers so queued frames reach the simulated line, then reads
        // the far end without blocking until recv returns 0 or -1. Each call consumes what it
        // reads, so a bare Queued(port) discards earlier output such as detection traffic.
        link->FlushPeripheralPorts();
        std::vector<Payload> out;
        uint8_t bytes[2048];
        const int far = unit.SimulatedSerialPorts().FarEnd(CExtPanel::kPortNames[port]);
        // The carry keeps a partly read frame between recv calls, so a frame split across two
        // reads is still assembled once.
        PeripheralCarry carry;
        // AssemblePeripheralFrames writes up to kPeripheralCadrs frames per call into this array
        // and returns how many it completed.
        std::vector<PeripheralCadr> cadrs(kPeripheralCadrs);
        for (;;) {
            const ssize_t n = ::recv(far, bytes, sizeof bytes, MSG_DONTWAIT);
            if (n <= 0) {
                break;
            }
            const int count = AssemblePeripheralFrames(carry, bytes, static_cast<size_t>(n), cadrs.data());
            for (int i = 0; i < count; ++i) {
                out.emplace_back(cadrs[i].Data, cadrs[i].Data + cadrs[i].Length);
            }
        }
        return out;
    }
    // True when a change for connection 1 with this address class, number and parameter, and value
    // 0, is queued.
    bool Changed(uint32_t addrClass, uint32_t number, uint32_t param) {
        return panel.Connections().Changes().HasQueued(1, {addrClass, number, param, 0});
    }

    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit;
    platform::Mutex mainMutex;
    ClockThread time;
    CChromatograph chrom;
    CPanel panel;
    RemoveList removeList;
    EventQueue events;
    PanelQueue messages;
    std::unique_ptr<CExtPanel> link;
};

// A command frame is {1, command, parameter}. Its acknowledgement is the payload {0, 1}: frame
// type 0 followed by the type acknowledged.
TEST_F(AccessoryHandlersTest, CommandsAreAcknowledgedAndStoredWithTheirParameter) {
    CExtDev& als = Detected<CALS>(1, 10);
    // Discards what detection sent, so only the acknowledgement is compared below.
    Queued(1);
    EXPECT_EQ(ExtFrameCommandProcessing(*link, 1, Frame({1, 0, 3})), 1);
    EXPECT_EQ(Queued(1), std::vector<Payload>{(Payload{0, 1})});
    EXPECT_EQ(als.GetExtCommand(), 0);
    EXPECT_EQ(als.GetCommandParam(), 3);

    // Command 3 with parameter 9 comes first, then command 0 with no parameter byte. The stored
    // parameter falls to 0 rather than keeping the earlier 9.
    ExtFrameCommandProcessing(*link, 1, Frame({1, 3, 9}));
    ExtFrameCommandProcessing(*link, 1, Frame({1, 0}));
    EXPECT_EQ(als.GetExtCommand(), 0);
    EXPECT_EQ(als.GetCommandParam(), 0);
    // The parameter byte is read as signed, so 0xFE gives -2.
    ExtFrameCommandProcessing(*link, 1, Frame({1, 0, 0xFE}));
    EXPECT_EQ(als.GetCommandParam(), -2);

    // Acknowledged, otherwise ignored.
    EXPECT_EQ(ExtFrameCommandProcessing(*link, 1, Frame({1, 7, 1})), 0);
    // There are four acknowledgements since the previous Queued(1), one for each command frame
    // sent after it, including the ignored command 7.
    EXPECT_EQ(Queued(1).size(), 4u);
    EXPECT_EQ(als.GetExtCommand(), 0);
    // Without an accessory nothing is acknowledged.
    ExtFrameCommandProcessing(*link, 0, Frame({1, 0, 3}));
    EXPECT_TRUE(Queued(0).empty());
}

// The method request is command 1 followed by four version bytes. They are joined with dots, and
// the first also becomes the modification, 2 here. A method frame is then sent, which raises the
// port's method wait by one.
TEST_F(AccessoryHandlersTest, MethodRequestStoresTheVersionAndSendsTheMethodExceptToTheHydrogenSensor) {
    CExtDev& ags = Detected<CAGS>(1, 1);
    ags.SetExtCommand(EXT_COMMAND_END);
    // Read before the request, so the comparison below measures only the request's effect.
    const uint8_t methodWaits = link->GetAckWait(1, CExtPanel::kAckMethod);
    ExtFrameCommandProcessing(*link, 1, Frame({1, 1, 2, 5, 1, 7}));
    EXPECT_EQ(ags.GetVersion(), "2.5.1.7");
    EXPECT_EQ(ags.GetModification(), 2);
    EXPECT_EQ(ags.GetExtCommand(), EXT_COMMAND_END);  // the request is no command to keep
    EXPECT_TRUE(Changed(0, ags.GetUniqueNumber(), 365));
    EXPECT_EQ(link->GetAckWait(1, CExtPanel::kAckMethod), methodWaits + 1);

    // The hydrogen sensor, code 20, stores its version from the same request but is sent no
    // method, so its wait count stays unchanged.
    CExtDev& hs = Detected<CHydroSensor>(3, 20);
    const uint8_t hsWaits = link->GetAckWait(3, CExtPanel::kAckMethod);
    ExtFrameCommandProcessing(*link, 3, Frame({1, 1, 4, 0, 0, 1}));
    EXPECT_EQ(hs.GetVersion(), "4.0.0.1");
    EXPECT_EQ(link->GetAckWait(3, CExtPanel::kAckMethod), hsWaits);
}

// 0x81 has bit 7 set. The port type reads 1 and an AGS is created, just as for code 1.
TEST_F(AccessoryHandlersTest, IdentCodeIgnoresBitSevenAndANewCodeReplacesTheAccessory) {
    Ident(1, 0x81);
    EXPECT_EQ(link->GetPortDevType(1), 1);
    ASSERT_NE(dynamic_cast<CAGS*>(Device(1)), nullptr);
    // Clears the detection message, so the repeated ident can be checked for silence.
    Drain(messages);

    Ident(1, 0x81);  // the same code only reports the state
    EXPECT_TRUE(Drain(messages).empty());

    // A different code on the same port posts two messages. First comes 1401 for the old
    // accessory, with source 16 and number port × 65536 plus its kind (here 65536 + EXT_DEV_GAS).
    // Then comes 1400 for the new one; the model still holds a single accessory.
    Ident(1, 2);
    const std::vector<MessageRecord> posted = Drain(messages);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].code, 1401u);  // lost before the new one is detected
    EXPECT_EQ(posted[0].source, 16u);
    EXPECT_EQ(posted[0].number, 1u * 65536 + EXT_DEV_GAS);
    EXPECT_EQ(posted[1].code, 1400u);
    ASSERT_NE(dynamic_cast<CAVS*>(Device(1)), nullptr);
    EXPECT_EQ(chrom.GetExtDevsCount(), 1);
}

// For this ALS the event number is 1700 plus the state. State 3 posts 1703 once and its repeat
// posts nothing. State 0 posts 1700 and resets the flags, so state 3 then posts 1703 again.
TEST_F(AccessoryHandlersTest, AnErrorCodePostsOnceUntilCodeZeroResetsTheFlags) {
    CExtDev& als = Detected<CALS>(0, 0);
    // Detection's events are dropped, so only the state reports are collected.
    Drain(events);
    const uint32_t number = als.GetUniqueNumber();
    Ident(0, 0, 3);
    Ident(0, 0, 3);
    Ident(0, 0, 0);
    Ident(0, 0, 3);
    std::vector<uint32_t> codes;
    for (const MessageRecord& record : Drain(events)) {
        EXPECT_EQ(record.number, number);
        codes.push_back(record.code);
    }
    EXPECT_EQ(codes, (std::vector<uint32_t>{1703, 1700, 1703}));
    // State 0 sets no flag of its own, so HasErrorCode(0) stays false.
    EXPECT_FALSE(als.HasErrorCode(0));
}

// Trace of the states: the first 200 posts 0 and its two repeats post nothing. 201 is a change and
// posts 0; its repeat posts nothing. State 0 posts 1700 and resets, and 201 after the reset posts
// 0 again, giving {0, 0, 1700, 0}.
TEST_F(AccessoryHandlersTest, ACodeBeyondTheFlagTablePostsOnlyWhenItChanges) {
    CExtDev& ags = Detected<CAGS>(1, 1);
    Drain(events);
    for (uint8_t code : {200, 200, 200, 201, 201, 0, 201}) {
        Ident(1, 1, code);
    }
    std::vector<uint32_t> codes;
    for (const MessageRecord& record : Drain(events)) {
        codes.push_back(record.code);
    }
    // Codes above the table have no event of their own.
    EXPECT_EQ(codes, (std::vector<uint32_t>{0, 0, 1700, 0}));
    EXPECT_FALSE(ags.HasErrorCode(0));
}

// Each row detects its kind on port 2, replacing the previous row's accessory, then sends one
// state. events lists what that state posts; errorNumberNotice says whether a change with
// parameter 1800 and value 0 is queued for the new accessory.
TEST_F(AccessoryHandlersTest, EventNumbersByKind) {
    struct Case {
        uint8_t code;
        uint8_t state;
        std::vector<uint32_t> events;
        bool errorNumberNotice;
    };
    const Case cases[] = {
        {2, 7, {1727}, false},  // headspace sampler
        {1, 4, {1714}, false},  // gas sampler
        {7, 2, {1732}, false},  // conditioner
        {14, 9, {1749}, false}, // thermal desorber
        {21, 9, {0}, true},     // automatic thermal desorber
        {17, 3, {0}, false},    // BON: none of its own
        {16, 1, {0}, false},    // sampler of every channel: 1700 for 0 only
        {19, 4, {}, true},      // desorber PB: notice only
        {23, 2, {}, true},      // cryo hub
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        // A different code on port 2 replaces the previous row's accessory, so each row starts
        // from a freshly detected one whose detection events are drained next.
        Ident(2, c.code);
        Drain(events);
        panel.Connections().Changes().Clear(1);  // a replaced accessory's number comes back to the next one
        Ident(2, c.code, c.state);
        std::vector<uint32_t> posted;
        for (const MessageRecord& record : Drain(events)) {
            posted.push_back(record.code);
        }
        EXPECT_EQ(posted, c.events);
        EXPECT_EQ(panel.Connections().Changes().HasQueued(1, {0, Device(2)->GetUniqueNumber(), 1800, 0}),
                  c.errorNumberNotice);
    }
}

// State 1 from the hydrogen sensor turns channel 0 from STAGE_READY to STAGE_OFF. The alarm goes
// out as a change with parameter 1800 and value 1, not as an event.
TEST_F(AccessoryHandlersTest, HydrogenAlarmSwitchesEveryChannelOff) {
    Detected<CHydroSensor>(3, 20);
    // Set after detection and before the alarm, so the change of stage can only come from the
    // alarm.
    chrom.GetChannel(0).SetStage(STAGE_READY);
    Drain(events);
    Ident(3, 20, 1);
    EXPECT_EQ(chrom.GetChannel(0).GetStage(), STAGE_OFF);
    EXPECT_TRUE(Drain(events).empty());  // reported as a notice, not an event
    EXPECT_TRUE(panel.Connections().Changes().HasQueued(1, {0, Device(3)->GetUniqueNumber(), 1800, 1}));
}

// The acknowledgement {0, 4} removes a queued data frame only while the port's data wait is
// nonzero. The first one, with no wait set, leaves the frame queued.
TEST_F(AccessoryHandlersTest, DataAcknowledgementRemovesOnlyAnOutstandingFrame) {
    CExtDev& als = Detected<CALS>(0, 10);
    PeripheralCadr data = Frame({4, 1, 2});
    als.AddDataToSend(data);
    ExtFrameAckProcessing(*link, 0, Frame({0, 4}));
    EXPECT_EQ(als.GetDataToSendCount(), 1u);

    // With the wait at 2, the acknowledgement removes the frame and sets the wait straight to 0,
    // not to 1.
    link->SetAckWait(0, CExtPanel::kAckData, 2);
    ExtFrameAckProcessing(*link, 0, Frame({0, 4}));
    EXPECT_EQ(als.GetDataToSendCount(), 0u);
    EXPECT_EQ(link->GetAckWait(0, CExtPanel::kAckData), 0);

    for (uint8_t kind : {CExtPanel::kAckMethod, CExtPanel::kAckConfig}) {
        // Both waits are set to 3. The acknowledgements {0, 3} and {0, 5} together bring both to
        // 0.
        link->SetAckWait(0, kind, 3);
    }
    ExtFrameAckProcessing(*link, 0, Frame({0, 3}));
    ExtFrameAckProcessing(*link, 0, Frame({0, 5}));
    EXPECT_EQ(link->GetAckWait(0, CExtPanel::kAckMethod), 0);
    EXPECT_EQ(link->GetAckWait(0, CExtPanel::kAckConfig), 0);
}

// In the AVS configuration frame, seven 16-bit values follow the type byte 4, high byte first. For
// example, 0x03, 0xE8 gives probe temperature 1000; 0, 30 gives a blowing time of 30 kept as 3000;
// 0, 45 gives a sampling time kept as 4500.
TEST_F(AccessoryHandlersTest, ConfigurationFrames) {
    CAVS& avs = Detected<CAVS>(1, 2);
    Queued(1);
    const Payload config{4, 0, 3, 0x03, 0xE8, 0, 30, 0x01, 0xF4, 0, 45, 0, 100, 0, 120};
    // With modification 1 the frame is acknowledged with {0, 4}, but no method slot is written.
    avs.SetModification(1);
    ExtFrameConfigProcessing(*link, 1, Frame(config));
    EXPECT_EQ(Queued(1), std::vector<Payload>{(Payload{0, 4})});
    EXPECT_EQ(avs.GetMethod(0)->GetInjectionsCount(), 0);

    // With modification 2 the same frame fills all six method slots alike and queues a change with
    // parameter 163.
    avs.SetModification(2);
    ExtFrameConfigProcessing(*link, 1, Frame(config));
    for (uint8_t slot = 0; slot < 6; ++slot) {
        AvsMethodRecord& record = *avs.GetMethod(slot);
        EXPECT_EQ(record.GetInjectionsCount(), 3);
        EXPECT_EQ(record.GetProbeTempRaw(), 1000u);
        EXPECT_EQ(record.GetBlowingTime().Get(), 3000u);
        EXPECT_EQ(record.GetTapTempRaw(), 500u);
        EXPECT_EQ(record.GetSamplingTime().Get(), 4500u);  // seconds, kept in hundredths like the blowing time
        EXPECT_EQ(record.GetPressure1Raw(), 100u);
        EXPECT_EQ(record.GetPressure2Raw(), 120u);
    }
    EXPECT_TRUE(Changed(0, avs.GetUniqueNumber(), 163));

    // One byte short of the last pressure: acknowledged, nothing read.
    avs.GetMethod(0)->SetInjectionsCount(9);
    Payload cut(config.begin(), config.end() - 1);
    // Dropping the last byte leaves 14 of the 15 bytes. The marker survives, so nothing of a short
    // frame is stored, although it is still acknowledged.
    ExtFrameConfigProcessing(*link, 1, Frame(cut));
    EXPECT_EQ(avs.GetMethod(0)->GetInjectionsCount(), 9);

    CHydroSensor& hs = Detected<CHydroSensor>(3, 20);
    // The hydrogen sensor's configuration holds three single bytes, then four signed 16-bit values
    // low byte first. So 0x10, 0x00 is 16; 0xFF, 0xFF is -1; 0x00, 0x01 is 256; and 0xE8, 0x03 is
    // 1000.
    ExtFrameConfigProcessing(*link, 3, Frame({4, 1, 2, 3, 0x10, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0xE8, 0x03}));
    const int32_t expected[] = {1, 2, 3, 16, -1, 256, 1000};
    for (uint8_t i = 0; i < CHydroSensor::kConfigValueCount; ++i) {
        EXPECT_EQ(hs.GetConfigValue(i), expected[i]) << int(i);
    }
}

TEST_F(AccessoryHandlersTest, ParameterFramesInTheirByteOrders) {
    CAGS& ags = Detected<CAGS>(0, 1);
    // AGS parameters are 16-bit, high byte first. 0x01, 0x2C is 300 tenths, read as 30.0, and
    // 0x03, 0xE8 is the pressure 1000.
    ExtFrameParamProcessing(*link, 0, Frame({3, 0x01, 0x2C, 0x03, 0xE8}));
    EXPECT_FLOAT_EQ(ags.GetMeasuredTapTemp(), 30.0f);
    EXPECT_EQ(ags.GetP(), 1000);
    ExtFrameParamProcessing(*link, 0, Frame({3, 0x00, 0x10, 0x00}));  // short: ignored
    EXPECT_FLOAT_EQ(ags.GetMeasuredTapTemp(), 30.0f);

    CTDesorber& tds = Detected<CTDesorber>(1, 14);
    // The thermal desorber's temperatures are 16-bit tenths, low byte first. 0xC8, 0x00 is 200,
    // read as 20.0; 0x2C, 0x01 is 30.0; 0xF6, 0xFF is -10, read as -1.0. The last two bytes are
    // the stage 2 and the state flags 5.
    ExtFrameParamProcessing(*link, 1,
                            Frame({3, 0xC8, 0x00, 0x2C, 0x01, 0xF6, 0xFF, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 2, 5}));
    EXPECT_FLOAT_EQ(tds.PopData(CTDesorber::kDataTT, 0), 20.0f);
    EXPECT_FLOAT_EQ(tds.PopData(CTDesorber::kDataBT, 0), 30.0f);
    EXPECT_FLOAT_EQ(tds.PopData(CTDesorber::kDataRT, 0), -1.0f);
    EXPECT_EQ(tds.GetStage(), 2);
    EXPECT_EQ(tds.GetStateFlags(), 5);

    CHydroSensor& hs = Detected<CHydroSensor>(2, 20);
    // The first two hydrogen readings are 32-bit, low byte first. 0x40, 0x9C, 0, 0 is 40000, and
    // four 0xFF bytes, a negative value, are stored as 0. The two closing bytes 0x00, 0x02, read
    // low byte first, give 512.
    ExtFrameParamProcessing(*link, 2, Frame({3, 0x40, 0x9C, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x02}));
    EXPECT_EQ(hs.PopMeasuredValue(0, 0), 40000);
    EXPECT_EQ(hs.PopMeasuredValue(0, 1), 0);  // negative readings read as none
    EXPECT_EQ(hs.PopMeasuredValue(0, 2), 512);
}

// The BON reports its six temperatures as signed tenths, high byte first: a cooled Peltier stage reads below zero
// for the panel and the PCs alike.
TEST_F(AccessoryHandlersTest, BonReadingsBelowZeroKeepTheirSign) {
    CBON& bon = Detected<CBON>(0, 17);
    // One type byte plus six two-byte readings makes 19 bytes.
    Payload frame(19, 0);
    frame[0] = 3;
    const int16_t tenths[CBON::kMeasuredCount] = {-50, 253, -1, 0, -1000, -32768};
    for (uint8_t i = 0; i < CBON::kMeasuredCount; ++i) {
        // Each reading is cast to uint16_t and split high byte first. So -50 becomes 0xFF, 0xCE,
        // and -32768 becomes 0x80, 0x00, the lowest value the field holds.
        frame[1 + 2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(tenths[i]) >> 8);
        frame[2 + 2 * i] = static_cast<uint8_t>(tenths[i]);
    }
    ExtFrameParamProcessing(*link, 0, Frame(frame));
    for (uint8_t i = 0; i < CBON::kMeasuredCount; ++i) {
        EXPECT_FLOAT_EQ(bon.GetMeasuredTemp(i), static_cast<float>(tenths[i]) / 10.0f) << int(i);
        // The same value reaches the queue of each of the three computer connections.
        for (uint8_t connection = 0; connection < 3; ++connection) {
            EXPECT_FLOAT_EQ(bon.PopComputerData(connection, i), static_cast<float>(tenths[i]) / 10.0f) << int(i);
        }
    }
    // What the panel and a PC read: "TPL" and "PT".
    for (const ParamSource source : {ParamSource{0}, ParamSource{1}}) {
        std::string out;
        // Index 0 (-50 tenths) and index 4 (-1000 tenths) come back as text with one decimal, the
        // same for both sources.
        EXPECT_EQ(GetParametr(panel, 0, bon.GetUniqueNumber(), 1226, 0, out, source), "-5.0");
        EXPECT_EQ(GetParametr(panel, 0, bon.GetUniqueNumber(), 1101, 0, out, source), "-100.0");
    }
}

TEST_F(AccessoryHandlersTest, DesorberModeTestsSeeTheModeStoredFirst) {
    CDesorberPB& des = Detected<CDesorberPB>(0, 19);
    // The stored mode is 3 before the frame. Mode 0 taking effect in the first frame shows that
    // the checks within a frame use the mode that frame carries.
    des.SetMeasuredValue(CDesorberPB::kModeValue, 3);
    // The frame is 16 bytes: type 3, the mode in byte 1, and nonzero bytes at 3, 13 and 15; the
    // rest stay zero.
    Payload frame(16, 0);
    frame[0] = 3;
    frame[1] = 0;  // mode 0 arrives first
    frame[3] = 0x10;
    frame[13] = 0x22;
    frame[15] = 1;
    ExtFrameParamProcessing(*link, 0, Frame(frame));
    // Under mode 0, reading 0 of channel 0 is not counted, and value 3 stays 0 although byte 13 is
    // 0x22. Reading 3 is counted once.
    EXPECT_EQ(des.GetReadingCount(0, 0), 0u);
    EXPECT_EQ(des.GetMeasuredValue(3), 0);
    EXPECT_EQ(des.GetReadingCount(0, 3), 1u);  // mode 0 is "not two"
    EXPECT_TRUE(des.IsReady());

    // The same frame with mode 3 counts reading 0 and stores 0x22 as value 3.
    frame[1] = 3;
    ExtFrameParamProcessing(*link, 0, Frame(frame));
    EXPECT_EQ(des.GetReadingCount(0, 0), 1u);
    EXPECT_EQ(des.GetMeasuredValue(3), 0x22);
}

// A data frame {5, ...} is acknowledged with {0, 5} on both ports. The ALS keeps the bytes after
// the type, {7, 8}, while the AGS keeps none.
TEST_F(AccessoryHandlersTest, DataFramesOfSamplersReachTheirQueueWithoutTheType) {
    CExtDev& als = Detected<CALS>(0, 10);
    CExtDev& ags = Detected<CAGS>(1, 1);
    Queued(0);
    Queued(1);
    ExtFrameDataProcessing(*link, 0, Frame({5, 7, 8}));
    ExtFrameDataProcessing(*link, 1, Frame({5, 7, 8}));
    EXPECT_EQ(Queued(0), std::vector<Payload>{(Payload{0, 5})});
    EXPECT_EQ(Queued(1), std::vector<Payload>{(Payload{0, 5})});
    PeripheralCadr out{};
    als.PopReceivedData(out);
    EXPECT_EQ(Payload(out.Data, out.Data + out.Length), (Payload{7, 8}));
    EXPECT_EQ(ags.GetReceivedDataCount(), 0u);
}

// Code 10 gives an ALS without method control and code 0 one with it. Code 21 gives an automatic
// thermal desorber of type TYPE_ED and subtype EXT_DEV_TDS on port 2. Each detection writes a
// console line and queues changes.
TEST_F(AccessoryHandlersTest, DetectionByTypeCode) {
    CALS& als = Detected<CALS>(0, 10);
    EXPECT_FALSE(als.IsMethodControlled());
    EXPECT_TRUE(Detected<CALS>(1, 0).IsMethodControlled());
    CTDesorber& automatic = Detected<CTDesorber>(2, 21);
    EXPECT_TRUE(automatic.IsAuto());
    EXPECT_EQ(automatic.GetType(), TYPE_ED);
    EXPECT_EQ(automatic.GetSubType(), EXT_DEV_TDS);
    EXPECT_EQ(automatic.GetPortNumber(), 2);
    EXPECT_EQ(automatic.IsConnected(), 1);
    EXPECT_TRUE(console.Contains("DETECT ALS ttyNum = 0 type 10\n"));
    EXPECT_TRUE(console.Contains("DETECT THERMODESORBER AUTO 2\n"));
    EXPECT_TRUE(Changed(0, automatic.GetUniqueNumber(), 163));
    EXPECT_TRUE(Changed(10, 0, 45));  // a liquid sampler came

    // Code 14 gets neither configuration nor method: no method frame goes.
    const uint8_t waits = link->GetAckWait(3, CExtPanel::kAckMethod);
    CTDesorber& manual = Detected<CTDesorber>(3, 14);
    EXPECT_FALSE(manual.IsAuto());
    EXPECT_EQ(link->GetAckWait(3, CExtPanel::kAckMethod), waits);

    // One 1400 is posted per detection on ports 0 to 3, four in all, and the last names the manual
    // desorber.
    const std::vector<MessageRecord> posted = Drain(messages);
    ASSERT_EQ(posted.size(), 4u);
    for (const MessageRecord& record : posted) {
        EXPECT_EQ(record.code, 1400u);
    }
    EXPECT_EQ(posted.back().number, manual.GetUniqueNumber());
}

TEST_F(AccessoryHandlersTest, AnAccessoryOnPortTwoIsNamedThree) {
    // The name ends in the port number plus one, so port 2 gives " 3".
    const std::string name = Detected<CAGS>(2, 1).GetName();
    ASSERT_GE(name.size(), 2u);
    EXPECT_EQ(name.substr(name.size() - 2), " 3");
}

TEST_F(AccessoryHandlersTest, RemovalPostsLostWithPortAndKind) {
    Detected<CHydroSensor>(1, 20);
    Drain(messages);
    {
        // RemoveDevice runs under the link's device mutex. It posts one 1401 whose number carries
        // port 1 in the high 16 bits and 10 in the low, clears the port type and deletes the
        // accessory from the model.
        std::lock_guard lock(link->GetDeviceMutex());
        link->RemoveDevice(1);
    }
    const std::vector<MessageRecord> posted = Drain(messages);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].code, 1401u);
    EXPECT_EQ(posted[0].number, 65536u + 10);
    EXPECT_EQ(Device(1), nullptr);
    EXPECT_EQ(link->GetPortDevType(1), CExtPanel::kNoDevice);
    EXPECT_EQ(chrom.GetExtDevsCount(), 0);

    // Nothing there: only the code goes.
    link->SetPortDevType(1, 20);
    link->RemoveDevice(1);
    EXPECT_TRUE(Drain(messages).empty());
    EXPECT_EQ(link->GetPortDevType(1), CExtPanel::kNoDevice);
}

TEST_F(AccessoryHandlersTest, AnUnsupportedCodeThenASupportedOnePostsNoLost) {
    // Code 5 is stored as the port type but creates no accessory. The later code 1 therefore has
    // nothing to report lost and posts only 1400.
    Ident(0, 5);
    EXPECT_EQ(link->GetPortDevType(0), 5);
    EXPECT_EQ(Device(0), nullptr);
    Ident(0, 1);
    const std::vector<MessageRecord> posted = Drain(messages);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].code, 1400u);
    EXPECT_NE(dynamic_cast<CAGS*>(Device(0)), nullptr);
}

TEST_F(AccessoryHandlersTest, ShortFramesAreIgnored) {
    CALS& als = Detected<CALS>(0, 10);
    als.SetV(9);
    // Each frame here lacks a byte its handler needs: a parameter frame with one value byte, an
    // ident without its state, and an acknowledgement without the type acknowledged. None of them
    // changes anything.
    ExtFrameParamProcessing(*link, 0, Frame({3, 1}));
    EXPECT_EQ(als.GetV(), 9);
    ExtFrameDeviceProcessing(*link, 1, Frame({2, 1}));
    EXPECT_EQ(link->GetPortDevType(1), CExtPanel::kNoDevice);
    link->SetAckWait(0, CExtPanel::kAckMethod, 2);
    ExtFrameAckProcessing(*link, 0, Frame({0}));
    EXPECT_EQ(link->GetAckWait(0, CExtPanel::kAckMethod), 2);
    // A configuration frame too short for the hydrogen sensor is still acknowledged.
    CHydroSensor& hs = Detected<CHydroSensor>(3, 20);
    // Discards detection traffic, so the acknowledgement stands alone.
    Queued(3);
    // Three configuration bytes are too few for the sensor's values. The frame is acknowledged
    // with {0, 4}, and value 0 stays untouched.
    ExtFrameConfigProcessing(*link, 3, Frame({4, 1, 2, 3}));
    EXPECT_EQ(Queued(3), std::vector<Payload>{(Payload{0, 4})});
    EXPECT_EQ(hs.GetConfigValue(0), 0);
}

TEST_F(AccessoryHandlersTest, InitBindsTheHandlersIntoTheReadRoutes) {
    // After Init every frame type below kFrameTypes has a handler, and the removal route is set.
    // ExtFrameProcessing then dispatches an ident frame, type 2, whose handler creates the AGS.
    ExtReadRoutes& routes = link->GetReadRoutes();
    for (uint8_t type = 0; type < ExtReadRoutes::kFrameTypes; ++type) {
        EXPECT_TRUE(static_cast<bool>(routes.frameHandlers[type])) << int(type);
    }
    ASSERT_TRUE(static_cast<bool>(routes.removeDevice));
    link->ExtFrameProcessing(1, Frame({2, 1, 0}));
    EXPECT_NE(dynamic_cast<CAGS*>(Device(1)), nullptr);
}

}  // namespace accessory_handlers_test
