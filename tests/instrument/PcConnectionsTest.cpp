/*
 * Tests PcConnections, which keeps write permission, method-load flags, client addresses and
 * resend requests for three PC connections and decides permission from a config signature text.
 * TakeConfigSignature parses the text, asks the supplied function for this instrument's signature
 * of the same kind and compares the two. In mode 0, for a connection outside 0 to 2, or for kinds
 * 2 and 15 it changes nothing.
 */
#include "instrument/PcConnections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// Kind 0's signature is 0, so the text "0" and text holding no number both match it.
constexpr uint32_t kSignature0 = 0x00000000;
constexpr uint32_t kSignature1 = 0x00011234;

// This instrument's signatures of kind 0 and 1, counting the times they are asked for.
struct FakeSignature {
    // Counts calls so a test can tell whether the signature was computed at all.
    int asked = 0;
    uint32_t operator()(uint8_t kind) {
        ++asked;
        return kind == 0 ? kSignature0 : kSignature1;
    }
};

TEST(PcConnectionsTest, SignatureTextDecidesThePermission) {
    struct Case {
        const char* text;
        uint8_t permission;
        bool asked;
    };
    // The kind is read from bits 16 to 19: 131072 is 0x20000, so kind 2.
    const std::vector<Case> cases = {
        {"70196", 1, true},   // 0x11234: kind 1, equal
        {"70197", 0, true},   // kind 1, different
        {"0", 1, true},       // kind 0, equal
        {"abc", 1, true},     // no number reads 0: kind 0
        {"131072", 1, false},  // kind 2 is ignored, the permission stays
        {"-1", 1, false},     // all bits set: kind 15, ignored
    };
    for (const Case& c : cases) {
        PcConnections connections;
        connections.SetMethodLoadMode(1);
        FakeSignature signature;
        connections.TakeConfigSignature(2, c.text, std::ref(signature));
        EXPECT_EQ(connections.IsWriteEnabled(2), c.permission) << c.text;
        EXPECT_EQ(signature.asked > 0, c.asked) << c.text;
        // Connection 0 is never named, so its permission stays 1 in every case.
        EXPECT_EQ(connections.IsWriteEnabled(0), 1) << c.text;
    }
}

TEST(PcConnectionsTest, ModeZeroIgnoresTheSignatureWithoutComputingIt) {
    PcConnections connections;
    FakeSignature signature;
    // No mode is set, so the mode stays 0 and the signature is ignored before the fake is ever
    // called.
    connections.TakeConfigSignature(0, "70197", std::ref(signature));
    EXPECT_EQ(connections.IsWriteEnabled(0), 1);
    EXPECT_EQ(signature.asked, 0);
}

TEST(PcConnectionsTest, SignatureOfNoConnectionChangesNothing) {
    PcConnections connections;
    connections.SetMethodLoadMode(1);
    // Connection 255 is outside 0 to 2, so the mismatch withdraws no permission anywhere.
    connections.TakeConfigSignature(255, "70197", FakeSignature{});
    for (uint8_t connection : {0, 1, 2, 3, 255}) {
        EXPECT_EQ(connections.IsWriteEnabled(connection), 1) << int{connection};
    }
}

TEST(PcConnectionsTest, LoadBracketsWithdrawThePermissionInModeTwoOnly) {
    for (uint8_t mode : {0, 1, 2}) {
        PcConnections connections;
        connections.SetMethodLoadMode(mode);
        // The flag is set in every mode; only mode 2 also withdraws the permission, and
        // CloseMethodLoad undoes both.
        connections.OpenMethodLoad(1);
        EXPECT_EQ(connections.GetBrmFlag(1), 1) << int{mode};
        EXPECT_EQ(connections.IsWriteEnabled(1), mode == 2 ? 0 : 1) << int{mode};
        EXPECT_EQ(connections.GetBrmFlag(0), 0) << int{mode};
        connections.CloseMethodLoad(1);
        EXPECT_EQ(connections.GetBrmFlag(1), 0) << int{mode};
        EXPECT_EQ(connections.IsWriteEnabled(1), 1) << int{mode};
    }
}

TEST(PcConnectionsTest, BadConnectionsAndSlotsStoreNothing) {
    PcConnections connections;
    // Indexes 0 and 2 store every value; 3 and 255 store nothing and read back the defaults.
    for (uint8_t index : {0, 2, 3, 255}) {
        const bool valid = index < 3;
        connections.SetWriteEnabled(index, 0);
        connections.SetBrmFlag(index, 1);
        connections.SetClientAddress(index, "127.0.0.1");
        connections.SetClientConnection(index, 2);
        connections.SetReSendRequest(index);
        EXPECT_EQ(connections.IsWriteEnabled(index), valid ? 0 : 1) << int{index};
        EXPECT_EQ(connections.GetBrmFlag(index), valid ? 1 : 0) << int{index};
        EXPECT_EQ(connections.GetClientAddress(index), valid ? "127.0.0.1" : "") << int{index};
        EXPECT_EQ(connections.GetClientConnection(index), valid ? 2 : 0) << int{index};
        // A resend request is taken once: the first take returns true for a valid index and clears
        // it, so the second returns false.
        EXPECT_EQ(connections.TakeReSendRequest(index), valid) << int{index};
        EXPECT_FALSE(connections.TakeReSendRequest(index)) << int{index};
    }
    // The loop never writes slot 1, so it still reads empty.
    EXPECT_EQ(connections.GetClientAddress(1), "");
}

}  // namespace
