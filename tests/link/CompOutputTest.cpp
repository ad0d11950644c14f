// What waits for one PC: whole frames in, bytes out from where the last write stopped.
#include "link/CompOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

// A port that takes at most `room` bytes more, then reports itself full.
struct RoomyPort {
    size_t room = 0;
    std::string wire;

    CompOutput::PortWrite Writer() {
        return [this](const uint8_t* bytes, size_t n) -> ssize_t {
            const size_t k = std::min(n, room);
            if (k == 0) {
                errno = EAGAIN;
                return -1;
            }
            room -= k;
            wire.append(bytes, bytes + k);
            return static_cast<ssize_t>(k);
        };
    }
};

void AppendFrame(CompOutput& output, char fill, uint64_t now) {
    const std::vector<uint8_t> frame(10, static_cast<uint8_t>(fill));
    ASSERT_TRUE(output.Append(frame.data(), frame.size(), now));
}

}  // namespace

TEST(CompOutputTest, ANewPcGetsTheRestOfABegunFrameAndNoneOfTheWaitingOnes) {
    CompOutput output;
    RoomyPort port{4, ""};
    for (char fill : {'a', 'b', 'c'}) {
        AppendFrame(output, fill, 0);
    }
    output.WriteOut(port.Writer(), 1);
    output.DropWaiting();
    port.room = 100;
    output.WriteOut(port.Writer(), 2);
    EXPECT_EQ(port.wire, std::string(10, 'a'));
    EXPECT_EQ(output.Pending(), 0u);

    AppendFrame(output, 'd', 3);  // nothing begun: everything goes
    output.DropWaiting();
    EXPECT_EQ(output.Pending(), 0u);
}

TEST(CompOutputTest, TheStallCountsFromTheLastByteTakenOnlyWhileBytesWait) {
    CompOutput output;
    RoomyPort port{0, ""};
    EXPECT_EQ(output.StalledFor(50), 0u);
    AppendFrame(output, 'a', 100);
    output.WriteOut(port.Writer(), 110);
    EXPECT_EQ(output.StalledFor(130), 30u);
    port.room = 3;
    output.WriteOut(port.Writer(), 140);
    EXPECT_EQ(output.StalledFor(150), 10u);
    port.room = 100;
    output.WriteOut(port.Writer(), 160);
    EXPECT_EQ(output.StalledFor(1000), 0u);
    AppendFrame(output, 'b', 2000);  // a port that had taken everything was never stalled
    EXPECT_EQ(output.StalledFor(2005), 5u);
}
