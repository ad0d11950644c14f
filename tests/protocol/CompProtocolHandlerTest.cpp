/*
 * Tests CompProtocolHandler, which applies an entry received from a PC to the panel's model. It
 * finds the element from the device name and number and the parameter from its name, writes the
 * values and queues change notices. Each test sends a Record through Apply, drains the first PC's
 * change queue and looks for an expected ParamAddress. An address holds a class, a number, the
 * parameter id and a sub-index. The cases cover boards, method copies for each connection,
 * prefixes that lead to gas channels and thermostats, repeated commands, the data-transfer buffer,
 * and entries that must change nothing.
 */
#include "protocol/CompProtocolHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CollectRig.h"
#include "bus/FuncRegulator.h"
#include "bus/PowerModule.h"
#include "control/PanelBoardRig.h"
#include "model/Tap.h"
#include "protocol/TextCadr.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

using collect_rig::Make;

namespace {

constexpr uint32_t kHandlerModel = 113;         // "Model=", configuration, value type 0
constexpr uint32_t kBoardNumber = 773;   // "BoardNumber=", a board's configuration
constexpr uint32_t kMethodName = 81;     // "MethodName~", a method value
constexpr uint32_t kClearCounter = 193;  // "ClearCounter", an element command
constexpr uint32_t kReSendData = 767;    // "ReSendData", an instrument command
constexpr uint32_t kHandlerEconomyGas = 474;    // "EconomyGas=", a gas channel's
constexpr uint32_t kHandlerMaxTemp = 503;       // "MaxTemp=", a thermostat's
constexpr uint32_t kHandlerGasChannelNumber = 500;
constexpr uint16_t kHandlerPc = 1;

// The letter is always "s" and ValuesCount matches the values given. A test can change ValuesCount
// afterwards to make it disagree with the values.
CompTextRecord Record(const std::string& devName, int devNumber, const std::string& paramName,
                      std::vector<std::string> values) {
    CompTextRecord record;
    record.DevName = devName;
    record.DevNumber = devNumber;
    record.ParamName = paramName;
    record.ValuesCount = static_cast<int>(values.size());
    record.TypeLetter = "s";
    record.Values.assign(values.begin(), values.end());
    return record;
}

class CompProtocolHandlerTest : public collect_rig::CollectRig {
protected:
    void SetUp() override {
        CollectRig::SetUp();
        // One channel is created, and the notices that setup queued are drained, so each test sees
        // only its own changes.
        panel.SetChannelCount(1);
        DrainChanges();
    }

    // A fresh const handler is built for each call and receives the record together with the
    // sending connection, which is 1 by default.
    void Apply(const CompTextRecord& record, uint16_t connection = kHandlerPc) {
        const CompProtocolHandler handler(panel, devNames, paramNames);
        handler(record, connection);
    }
    // What the handler changed, as the first PC's change queue holds it.
    std::vector<ParamAddress> DrainChanges() {
        std::vector<ParamAddress> out;
        // Only queue 1 is drained; changes queued for other connections stay.
        while (panel.Connections().Changes().Count(1) > 0) {
            out.push_back(panel.Connections().Changes().Pop(1));
        }
        return out;
    }
    static bool Has(const std::vector<ParamAddress>& changes, ParamAddress address) {
        for (const ParamAddress& change : changes) {
            if (change == address) {
                return true;
            }
        }
        return false;
    }
    static std::vector<ParamAddress> OfParam(const std::vector<ParamAddress>& changes, uint32_t param) {
        std::vector<ParamAddress> out;
        for (const ParamAddress& change : changes) {
            if (change.Param == param) {
                out.push_back(change);
            }
        }
        return out;
    }
    CTap& AddTap() {
        auto* tap = Make<CTap>(TYPE_TAP);
        tap->SetPhysicalNumber(static_cast<uint8_t>(chrom.GetTapsCount()));
        chrom.AddTap(tap);
        return *tap;
    }
};

TEST_F(CompProtocolHandlerTest, BoardNamesGiveTheBoardClassAndEqualNumber) {
    panel_rig::AddBoard<CPowerModule>(boards, kBoardPowerModule, 11, 0);
    // Number 1 finds the power module, which was added with a last argument of 0, and the notice
    // carries that 0.
    Apply(Record("PM", 1, "BoardNumber=", {"1"}));
    EXPECT_TRUE(Has(DrainChanges(), {TYPE_PM, 0, kBoardNumber, 0}));

    auto& funcRegulator = panel_rig::AddBoard<CFuncRegulator>(boards, kBoardFuncRegulator, 12, 4);
    funcRegulator.SetBoardNumber(1);
    funcRegulator.SetPosition(0);
    ASSERT_EQ(funcRegulator.GetCompNumber(), 7);
    Apply(Record("FR", 7, "BoardNumber=", {"1"}));
    // The board is found by its component number; the notice names it by its EqualNumber.
    EXPECT_TRUE(Has(DrainChanges(), {TYPE_FR, 4, kBoardNumber, 0}));

    // The lowest number minus one does not overflow: it names no board.
    Apply(Record("PM", std::numeric_limits<int>::min(), "BoardNumber=", {"1"}));
    EXPECT_TRUE(Has(DrainChanges(), {TYPE_PM, 0x7FFFFFFFu, kBoardNumber, 0}));
}

TEST_F(CompProtocolHandlerTest, InstrumentNameGivesClassTenOrTheConnectionsMethodCopy) {
    // Each expectation is a lambda run after Apply, so the queue is drained only after the record
    // has been handled.
    const auto notified = [this](ParamAddress address) { return [this, address] { return Has(DrainChanges(), address); }; };
    struct Case {
        CompTextRecord record;
        uint16_t connection;
        std::function<bool()> landed;
    };
    // For a method value, the address class equals the sending connection, here 1 to 3.
    const Case cases[] = {
        // A method value goes to the sender's copy.
        {Record("N", 5, "MethodName~", {"Oils"}), 1, notified({1, 0, kMethodName, 0})},
        {Record("N", 5, "MethodName~", {"Oils"}), 2, notified({2, 0, kMethodName, 0})},
        {Record("N", 5, "MethodName~", {"Oils"}), 3, notified({3, 0, kMethodName, 0})},
        // A configuration value is the instrument's own, at (10, 0), whoever sends it.
        {Record("N", 5, "MainUser=", {"1"}), 3, [this] { return panel.Connections().GetMainUser() == 3; }},
        {Record("N", 5, "ReSendData", {"1"}), kHandlerPc, notified({TYPE_NULL, 0, kReSendData, 1})},
    };
    for (const Case& c : cases) {
        Apply(c.record, c.connection);
        EXPECT_TRUE(c.landed()) << c.record.ParamName << " " << c.connection;
        DrainChanges();
    }
}

TEST_F(CompProtocolHandlerTest, ChromatographIsFoundWhateverTheNumber) {
    // Device number 77 still reaches the chromatograph, and the notice uses class METHOD_SLOT_WORK
    // with number 0.
    Apply(Record("C", 77, "Model=", {"5"}));
    EXPECT_EQ(chrom.GetModel(), 5);
    EXPECT_TRUE(Has(DrainChanges(), {METHOD_SLOT_WORK, 0, kHandlerModel, 0}));
}

TEST_F(CompProtocolHandlerTest, ByteValuedParameterPassesTheNumberAsOneByte) {
    Apply(Record("C", 1, "Model=", {"3"}));
    EXPECT_EQ(chrom.GetModel(), 3);  // not '3' (51)
    Apply(Record("C", 1, "Model=", {"300"}));
    EXPECT_EQ(chrom.GetModel(), 44);  // the low 8 bits
}

TEST_F(CompProtocolHandlerTest, GasPrefixReachesTheElementsGasChannel) {
    auto* regulator = Make<CRegulator>(TYPE_REG, REG_TYPE_DET);
    regulator->SetChannelCount(1);
    chrom.AddRegulator(regulator);
    regulator->GetGasChannel(0).SetUniqueNumber(kHandlerGasChannelNumber);
    CTap& fed = AddTap();
    fed.SetRegulator(0, regulator);
    CTap& unfed = AddTap();
    DrainChanges();

    // The "GCA" prefix is stripped and the rest goes to the tap's gas channel, so the notice uses
    // the channel's unique number, not the tap's.
    Apply(Record(Name(TYPE_TAP), fed.GetCompNumber(), "GCAEconomyGas=", {"2.5"}));
    EXPECT_TRUE(Has(DrainChanges(), {METHOD_SLOT_WORK, kHandlerGasChannelNumber, kHandlerEconomyGas, 0}));

    // Without a gas channel the full name stays, which the vocabulary does not know.
    Apply(Record(Name(TYPE_TAP), unfed.GetCompNumber(), "GCAEconomyGas=", {"2.5"}));
    Apply(Record(Name(TYPE_TAP), fed.GetCompNumber(), "GCBEconomyGas=", {"2.5"}));
    EXPECT_TRUE(DrainChanges().empty());
}

TEST_F(CompProtocolHandlerTest, ThermPrefixReachesTheElementsThermostat) {
    auto* thermostat = Make<CThermostat>(TYPE_THERM);
    chrom.AddThermostat(thermostat);
    CTap& tap = AddTap();
    tap.SetThermostat(thermostat);
    DrainChanges();

    // The notice is addressed by the thermostat's unique number under METHOD_SLOT_WORK, not by the
    // tap.
    Apply(Record(Name(TYPE_TAP), tap.GetCompNumber(), "THRMaxTemp=", {"200"}));
    EXPECT_TRUE(Has(DrainChanges(),
                    {METHOD_SLOT_WORK, static_cast<CElement&>(*thermostat).GetUniqueNumber(), kHandlerMaxTemp, 0}));
}

TEST_F(CompProtocolHandlerTest, CommandRunsOncePerValueInOrder) {
    CChannel& channel = chrom.GetChannel(0);
    TextCadr cadr;
    cadr.DevName = Name(TYPE_CHAN);
    cadr.DevNumber = channel.GetCompNumber();
    cadr.ParamName = "ClearCounter";
    cadr.TypeLetter = "i";
    AddTextCadrValue(cadr, "1");
    AddTextCadrValue(cadr, "2");
    std::string body;
    // The two-value entry is serialized and parsed back through ParseCompDataFrame, so the handler
    // receives it as a real frame would deliver it.
    SerializeTextCadr(body, cadr);

    ParseCompDataFrame(body, kHandlerPc, CompProtocolHandler(panel, devNames, paramNames));

    const std::vector<ParamAddress> commands = OfParam(DrainChanges(), kClearCounter);
    const uint32_t unique = static_cast<CElement&>(channel).GetUniqueNumber();
    // Each value becomes one command, with the value as Sub, in order 1 then 2. The console shows
    // "RUN: RunCommand" once for each.
    EXPECT_EQ(commands, (std::vector<ParamAddress>{{0, unique, kClearCounter, 1}, {0, unique, kClearCounter, 2}}));
    EXPECT_EQ(collect_rig::CountOf(console.Text(), "RUN: RunCommand\n"), 2u);
}

TEST_F(CompProtocolHandlerTest, DataEntryFillsTheReceiveBufferAndAsksForAnAck) {
    // An "MSX" entry with no values is logged as data class but, with no buffer prepared, asks for
    // no acknowledgement.
    Apply(Record("N", 1, "MSX", {}));
    EXPECT_NE(console.Text().find("CompProtocolHandler: PARAM_CLASS_DATA\n"), std::string::npos);
    EXPECT_EQ(panel.Transfer().IsAckToSend(), 0);

    ASSERT_TRUE(panel.Transfer().PrepareBuffer(CPanel::GetCompOfSource(kHandlerPc)));
    // Only the three bytes after the two leading ones are stored, so GetRecvSize goes from 0 to 3.
    Apply(Record("N", 1, "X", {std::string("\0\0abc", 5)}));
    EXPECT_EQ(panel.Transfer().GetRecvSize(), 3u);
    EXPECT_EQ(panel.Transfer().IsAckToSend(), 1);
}

// A part from a PC other than the uploader is not stored and asks for no acknowledgement; the uploader's
// next part follows its last one as if nothing had come between.
TEST_F(CompProtocolHandlerTest, DataEntryFromAnotherPcLeavesTheUploadAlone) {
    constexpr uint16_t other = kHandlerPc + 1;
    ASSERT_TRUE(panel.Transfer().PrepareBuffer(CPanel::GetCompOfSource(kHandlerPc)));
    Apply(Record("N", 1, "X", {std::string("\0\0abc", 5)}));
    // The acknowledgement from the first part is cleared, so the check below sees only what the
    // other PC's part did.
    panel.Transfer().ClearAckToSend();
    Apply(Record("N", 1, "X", {std::string("\0\1XYZ", 5)}), other);
    EXPECT_EQ(panel.Transfer().GetRecvSize(), 3u);
    EXPECT_EQ(panel.Transfer().IsAckToSend(), 0);
    EXPECT_TRUE(console.Contains("refused: the upload is PC connection"));
    // The refused part left the buffer unchanged, so "\0\1de" appends "de" after "abc". After
    // ProgBuffer the upload is complete and holds "abcde".
    Apply(Record("N", 1, "X", {std::string("\0\1de", 4)}));
    panel.Transfer().ProgBuffer();
    EXPECT_TRUE(panel.Transfer().IsUploadComplete());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(panel.Transfer().GetRecvBuffer()), 5), "abcde");
}

TEST_F(CompProtocolHandlerTest, EntriesThatApplyNothing) {
    chrom.SetModel(9);
    struct Case {
        CompTextRecord record;
        uint16_t connection;
    };
    // Connections 0 and 4 change nothing, while the method-copy test shows connections 1 to 3
    // being accepted.
    const Case cases[] = {
        {Record("ZZ", 1, "Model=", {"3"}), kHandlerPc},               // unregistered device name
        {Record("FID", 4, "Model=", {"3"}), kHandlerPc},              // no such element
        {Record("C", 1, "Nothing=", {"3"}), kHandlerPc},              // unregistered parameter
        {Record("C", 1, "T", {"3"}), kHandlerPc},                     // measured value
        {Record("C", 1, "ErrorNotFound", {"3"}), kHandlerPc},         // error notice
        {Record("C", 1, "Model=", {"3"}), 0},                  // no connection
        {Record("C", 1, "Model=", {"3"}), 4},
    };
    for (const Case& c : cases) {
        Apply(c.record, c.connection);
        EXPECT_EQ(chrom.GetModel(), 9) << c.record.DevName << " " << c.record.ParamName;
        EXPECT_TRUE(DrainChanges().empty()) << c.record.DevName << " " << c.record.ParamName;
    }
}

TEST_F(CompProtocolHandlerTest, AtMostTheFirst256ValuesAreApplied) {
    std::vector<std::string> values;
    // The values cycle from 0 to 89, each small enough for the byte-valued Model. Of the 300
    // values, only 256 are written, with Sub running from 0 to 255.
    for (int i = 0; i < 300; ++i) {
        values.push_back(std::to_string(i % 90));
    }
    Apply(Record("C", 1, "Model=", values));

    const std::vector<ParamAddress> writes = OfParam(DrainChanges(), kHandlerModel);
    ASSERT_EQ(writes.size(), 256u);
    EXPECT_EQ(writes.front().Sub, 0u);
    EXPECT_EQ(writes.back().Sub, 255u);
}

TEST_F(CompProtocolHandlerTest, ValuesBeyondWhatTheParserKeptAreNotRead) {
    CompTextRecord record = Record("C", 1, "Model=", {"4"});
    // The record holds one value but claims five, and only the one it holds is applied.
    record.ValuesCount = 5;  // claims more than it holds
    Apply(record);
    EXPECT_EQ(OfParam(DrainChanges(), kHandlerModel).size(), 1u);
}

}  // namespace
