// Discovery datagrams from anyone on the network, answered by the link as its discovery thread answers them,
// on a platform without sockets (nothing is sent): whatever the bytes and the sender, the answer is built and
// a route is added only for a route request (the unit's own eth0 address, then 'r', six bytes at least), to
// the sender's /24 and never more than one. Bytes 0-3 of an input are the sender's address, 4-5 its port;
// the rest is the datagram.
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "instrument/Panel.h"
#include "link/ExtPanel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "platform/FileSystem.h"
#include "platform/Mutex.h"
#include "platform/Platform.h"
#include "platform/Sockets.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimNetwork.h"
#include "platform/sim/SimThreads.h"
#include "protocol/DevTextNames.h"
#include "protocol/ParamDescriptors.h"

namespace {

constexpr size_t kDiscoverySenderBytes = 6;

// Serial ports and sockets absent: the link opens nothing and its answers go nowhere.
class DiscoveryPlatform : public platform::Platform {
public:
    platform::Clock& GetClock() override { return clock; }
    platform::Threads& GetThreads() override { return threads; }
    platform::Console& GetConsole() override { return console; }
    platform::FileSystem& GetFiles() override { return files; }

    platform::sim::ManualClock clock{1000000};
    platform::sim::SimThreads threads;
    platform::SilentConsole console;
    platform::DirectoryFileSystem files{"/nonexistent-discovery-fuzz"};
};

// The link of a unit with one channel, initialised without its threads.
struct DiscoveryUnit {
    DiscoveryUnit() {
        RegisterDevTextNames(names);
        RegisterParamDescriptors(params);
        chrom.AddChannel(CChannel(nullptr));
        panel.Wiring().devNames = &names;
        panel.Wiring().chrom = &chrom;
        link.SetPlatform(board);
        link.SetDictionaries(names, params);
        board.threads.FailNextStarts(4);
        link.Init(&panel, &mainMutex);
    }
    DiscoveryPlatform board;
    CChromatograph chrom;
    NameDictionary names;
    ParamDictionary params;
    CPanel panel;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    CExtPanel link;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    if (size < kDiscoverySenderBytes) {
        return 0;
    }
    static DiscoveryUnit* unit = new DiscoveryUnit();  // lives as long as the process
    platform::sim::SimNetwork network;
    unit->panel.Wiring().network = &network;
    const std::vector<platform::Route> before = network.GetRoutes();
    const platform::SocketPeer sender{static_cast<uint32_t>(data[0]) << 24 | static_cast<uint32_t>(data[1]) << 16 |
                                          static_cast<uint32_t>(data[2]) << 8 | data[3],
                                      static_cast<uint16_t>(data[4] << 8 | data[5])};
    const uint8_t* datagram = data + kDiscoverySenderBytes;
    const size_t length = size - kDiscoverySenderBytes;

    unit->link.AnswerDatagram(datagram, length, sender);

    const std::vector<platform::Route> after = network.GetRoutes();
    const uint32_t eth0 = network.GetInterface("eth0").address;
    const bool routeRequest = length >= 6 && datagram[4] == 'r' &&
                              (static_cast<uint32_t>(datagram[0]) << 24 | static_cast<uint32_t>(datagram[1]) << 16 |
                               static_cast<uint32_t>(datagram[2]) << 8 | datagram[3]) == eth0;
    FUZZ_CHECK(after.size() <= before.size() + 1);
    if (after.size() > before.size()) {
        FUZZ_CHECK(routeRequest);
        bool found = false;
        for (const platform::Route& route : after) {
            found = found || route.destination == (sender.address & 0xFFFFFF00u);
        }
        FUZZ_CHECK(found);
    }
    unit->panel.Wiring().network = &(unit->board.GetNetwork());
    return 0;
}
