// The test PC client against the unit's own codec: both were written from the frame format alone, so any
// byte they disagree on is a fault in one of them.
#include "pcclient/PcClient.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "link/CompFrame.h"
#include "protocol/CompTextRecord.h"
#include "protocol/TextCadr.h"

namespace {

using linktest::Bytes;

std::unique_ptr<TextCadr> MakeCadr(const std::string& dev, int number, const std::string& param, const char* type,
                                   const std::vector<std::string>& values, uint32_t count) {
    auto cadr = std::make_unique<TextCadr>();
    cadr->DevName = dev;
    cadr->DevNumber = number;
    cadr->ParamName = param;
    cadr->TypeLetter = type;
    cadr->ValuesCount = count;
    for (size_t k = 0; k < values.size(); ++k) {
        cadr->Values.Set(k, values[k]);
    }
    return cadr;
}

}  // namespace

TEST(PcClientTest, Fcs16OfTheCheckString) {
    const std::string check = "123456789";
    EXPECT_EQ(pcclient::Fcs16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x906E);
}

// Every one- and two-byte body, and random longer ones, come out byte for byte as the unit frames them; this
// covers FCS bytes that themselves need the escape.
TEST(PcClientTest, FramesEqualTheUnitsAndDecodeBack) {
    std::vector<Bytes> bodies;
    for (int a = 0; a < 256; ++a) {
        bodies.push_back({static_cast<uint8_t>(a)});
        for (int b : {0x00, 0x7D, 0xC0, 0xC1, 0xFF}) {
            bodies.push_back({static_cast<uint8_t>(a), static_cast<uint8_t>(b)});
        }
    }
    std::mt19937 rng(36);
    for (int k = 0; k < 50; ++k) {
        Bytes body(std::uniform_int_distribution<size_t>(3, 3000)(rng));
        for (uint8_t& byte : body) {
            byte = static_cast<uint8_t>(rng());
        }
        bodies.push_back(body);
    }
    pcclient::FrameDecoder decoder;
    for (const Bytes& body : bodies) {
        const Bytes unitFrame = linktest::FrameBody(body);
        ASSERT_EQ(pcclient::EncodeFrame(body), unitFrame);
        decoder.Feed(unitFrame.data(), unitFrame.size());
    }
    EXPECT_EQ(decoder.TakeBodies(), bodies);
    EXPECT_EQ(decoder.BadFrames(), 0);
}

TEST(PcClientTest, DecoderDropsDamagedFramesAndJoinsSplitOnes) {
    const Bytes good = pcclient::EncodeFrame(pcclient::ToBytes("C1Version1sv\t"));
    Bytes badFcs = good;
    badFcs[3] ^= 0x01;
    const Bytes badEscape = {0xC0, 'a', 0x7D, 'x', 'b', 0xC1};
    const Bytes cut(good.begin(), good.begin() + 5);  // a new start follows before its end
    Bytes stream;
    for (const Bytes* part : std::vector<const Bytes*>{&badFcs, &badEscape, &cut, &good}) {
        stream.insert(stream.end(), part->begin(), part->end());
    }
    pcclient::FrameDecoder decoder;
    for (size_t i = 0; i < stream.size(); i += 3) {
        decoder.Feed(stream.data() + i, std::min<size_t>(3, stream.size() - i));
    }
    const std::vector<Bytes> bodies = decoder.TakeBodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], pcclient::ToBytes("C1Version1sv\t"));
    EXPECT_EQ(decoder.BadFrames(), 3);
}

// Entries the unit writes read back in the client, and the client's requests read back in the unit.
TEST(PcClientTest, EntriesCrossBothWays) {
    std::string body;
    SerializeTextCadr(body, *MakeCadr("C", 1, "Version", "s", {"v 03.21.17.754"}, 1));
    SerializeTextCadr(body, *MakeCadr("C", 1, "IPAddr=", "s", {"127.0.0.1", "255.0.0.0", "0.0.0.0", "x"}, 4));
    SerializeTextCadr(body, *MakeCadr("H", 12, "Stage", "i", {}, 0));
    SerializeTextCadr(body, *MakeCadr("N", 0, "MSX", "b", {"C07D0941"}, 4));
    SerializeTextCadr(body, *MakeCadr("FID", 1, "S", "F", {"41200000", "09C0C17D"}, 2));
    SerializeTextCadr(body, *MakeCadr("N", 1, "CF", "i", {"1"}, 1));
    const auto entries = pcclient::ParseEntries(pcclient::ToBytes(body));
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 6u);
    EXPECT_EQ((*entries)[0].values, std::vector<std::string>{"v 03.21.17.754"});
    EXPECT_EQ((*entries)[1].values.size(), 4u);
    EXPECT_EQ((*entries)[1].values[1], "255.0.0.0");
    EXPECT_EQ((*entries)[2].device, "H");
    EXPECT_EQ((*entries)[2].number, 12);
    EXPECT_TRUE((*entries)[2].values.empty());
    EXPECT_EQ((*entries)[3].type, 'b');
    EXPECT_EQ((*entries)[3].values, std::vector<std::string>{std::string("\xC0\x7D\x09\x41", 4)});
    ASSERT_EQ((*entries)[4].values.size(), 2u);  // the signal words, TABs among their bytes
    EXPECT_EQ((*entries)[4].values[1].size(), 4u);
    EXPECT_EQ((*entries)[5].param, "CF");
    EXPECT_FALSE(pcclient::ParseEntries(pcclient::ToBytes("C1Version1sv")).has_value());  // its TAB is missing

    const pcclient::Bytes request = pcclient::EncodeEntries({{"C", 1, "TimeFailWait=", 'i', {"121"}},
                                                             {"C", 1, "RunMethod~", 'i', {"1", "2"}}});
    std::vector<CompTextRecord> received;
    ParseCompDataFrame(std::string(request.begin(), request.end()), 2,
                       [&](const CompTextRecord& record, uint16_t) { received.push_back(record); });
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].ParamName, "TimeFailWait=");
    EXPECT_EQ(received[0].Values.front(), "121");
    EXPECT_EQ(received[1].ValuesCount, 2);
    EXPECT_EQ(received[1].Values.back(), "2");
}

// A PC that sends between its reads polls with no wait: a frame already on the line must still come out.
TEST(PcClientTest, ReceiveWithoutWaitTakesWhatArrived) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    pcclient::StreamClient client(fds[0], true);
    EXPECT_FALSE(client.ReceiveBody(0).has_value());
    const Bytes frame = pcclient::EncodeFrame(pcclient::ToBytes("H1Stage0i\t"));
    ASSERT_EQ(::write(fds[1], frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    const std::optional<Bytes> body = client.ReceiveBody(0);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(*body, pcclient::ToBytes("H1Stage0i\t"));
    ::close(fds[1]);
}
