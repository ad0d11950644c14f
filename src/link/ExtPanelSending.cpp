// Sending to PCs: the table of entries cut into chunks, each chunk framed and queued for the PC's port, the
// unlocked writes of what is queued, and the periodic pass of one PC connection.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <memory>
#include <string>

#include "services/NetworkSetup.h"
#include "instrument/Panel.h"
#include "accessories/ExtDev.h"
#include "link/ExtPanel.h"
#include "model/Chromatograph.h"
#include "model/InPort.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Mutex.h"
#include "platform/Sockets.h"
#include "platform/Stop.h"
#include "protocol/ModifiedCadrs.h"
#include "services/LinkLocks.h"

namespace {

// How a change of a parameter is sent, by its parameter number; any number not listed goes out as the
// changed parameter itself.
enum class ChangeHandling : uint8_t {
    RegulatorLinks,    // the links of the regulators
    RegulatorMethods,  // the method entries of every regulator
    RegulatorConfigs,  // the configuration entries of every regulator
    Thermostats,       // configuration and method entries of every thermostat
    InPorts,           // configuration and method entries of every in-port
    Element,           // the entries of the changed element
    Dedupe,            // as any other parameter, but only once while the same change is still queued
};

// Pairs a parameter number with how a change of it is sent; FindChangeRow returns the first row
// whose number matches, so each number should appear only once in the table.
struct ChangeRow {
    uint32_t param;
    ChangeHandling handling;
};

constexpr ChangeRow kChangeRows[] = {
    {40, ChangeHandling::RegulatorLinks},
    {41, ChangeHandling::RegulatorMethods},
    {42, ChangeHandling::RegulatorConfigs},
    {45, ChangeHandling::Thermostats},
    {47, ChangeHandling::InPorts},
    {163, ChangeHandling::Element},
    {30, ChangeHandling::Dedupe},
    {31, ChangeHandling::Dedupe},
    {98, ChangeHandling::Dedupe},
    {134, ChangeHandling::Dedupe},
    {469, ChangeHandling::Dedupe},
    {470, ChangeHandling::Dedupe},
    {471, ChangeHandling::Dedupe},
    {490, ChangeHandling::Dedupe},
    {491, ChangeHandling::Dedupe},
    {492, ChangeHandling::Dedupe},
    {505, ChangeHandling::Dedupe},
    {779, ChangeHandling::Dedupe},
};

// Linear search over the table, giving null for an unlisted number; HandleChange then sends the
// change as the changed parameter itself, without checking whether the same change is still
// queued.
const ChangeRow* FindChangeRow(uint32_t param) {
    for (const ChangeRow& row : kChangeRows) {
        if (row.param == param) {
            return &row;
        }
    }
    return nullptr;
}

// Signal points taken from the queues of a connection so far, over every detector.
uint64_t TakenSignalPoints(CChromatograph& chrom, uint8_t connection) {
    uint64_t taken = 0;
    for (uint16_t i = 0; i < chrom.GetDetectorsCount(); ++i) {
        taken += chrom.GetDetector(i)->GetPointCounts(connection).taken;
    }
    return taken;
}

// Returns true at the first accessory with data waiting to be sent. A null chromatograph or one
// with no accessories gives false.
bool AnyExtDevDataPending(CChromatograph* chrom) {
    if (chrom == nullptr) {
        return false;
    }
    for (uint16_t i = 0; i < chrom->GetExtDevsCount(); ++i) {
        if (chrom->GetExtDev(i)->GetDataToSendCount() != 0) {
            return true;
        }
    }
    return false;
}

// With verbose tracing, prints the frame length and then the result: the length when queued, -1
// when not. The prefix differs between socket and serial ports.
void TraceCompWrite(uint8_t port, const CompFrame& frame, bool written) {
    platform::Con().Printf("sendto__ %u\n", frame.Length);
    platform::Con().Printf("%s%d\n", CExtPanel::IsSocketPort(port) ? "SendtoComputer 3c = " : "SendtoComputer 3b = ",
                           written ? static_cast<int>(frame.Length) : -1);
}

// The attempts a failed write leaves: a port that is broken or closed takes no further attempt, nor does a
// TCP PC whose write failed again (it is closed). No pause between attempts: this runs under the main mutex.
int AttemptsAfterWriteError(CExtPanel& link, uint8_t port, int error, int attempts) {
    // Once attempts is set this high, the count is past the limit of ten that ReportWriteAttempts
    // checks.
    constexpr int kGiveUp = 100;
    if (error == EPIPE || error == EBADF) {
        attempts = kGiveUp;
    }
    // Counting the calls made by WriteCompFrame: the first failure passes 0 and the second passes
    // 1. The third failure on a TCP port passes 2, so the socket is closed there. A serial port
    // keeps trying until the attempt limit.
    if (CExtPanel::IsSocketPort(port) && attempts > 1) {
        if (link.IsCompConnected(port)) {
            link.CloseSocket(port);
        }
        attempts = kGiveUp;
    }
    return attempts;
}

// A frame that took more than one attempt is reported; after ten a TCP PC is closed.
void ReportWriteAttempts(CExtPanel& link, uint8_t port, int attempts) {
    if (attempts > 1) {
        platform::Con().Printf("write error cntAtt = %d fd = %d ttyNum = %d\n", attempts, link.GetPortFd(port), port);
    }
    // A frame that was given up has attempts of 101 by now, but a TCP port closed on that path is
    // no longer connected, so it is not closed twice.
    if (attempts > 9) {
        platform::Con().Print("cntAtt > 9\n");
        if (CExtPanel::IsSocketPort(port) && link.IsCompConnected(port)) {
            link.CloseSocket(port);
        }
    }
    if (attempts > 1) {
        platform::Con().Print("Test 1\n");
        platform::Con().Print("Test 2\n");
    }
}

}  // namespace

// Serializes the entries of the table from index first and packs them, back to back, into chunk
// bodies. It returns the number of chunks used and sets *next to the index where a later call
// should resume. An entry longer than a whole body is logged and skipped for good. The entry at
// first always lands in chunk 0, because an empty chunk fits any entry that was not skipped. Each
// call therefore moves *next past first, unless every entry it reaches is skipped, and it still
// moves past those.
int CExtPanel::CollectCompDataFrame(const TextCadrTable& table, CompDataChunk* chunks, uint16_t first,
                                    uint16_t* next) {
    int chunk = 0;
    uint32_t offset = 0;
    std::string entry;
    const uint16_t count = table.CadrCount();
    uint16_t i = first;
    for (; i < count; ++i) {
        entry.clear();
        SerializeTextCadr(entry, table.Cadr(i));
        if (entry.size() > CompDataChunk::kBodyCapacity) {
            platform::Con().Printf("ERROR: CExtPanel::CollectCompDataFrame: entry too long %s %s %zu\n",
                                   table.Cadr(i).DevName.c_str(), table.Cadr(i).ParamName.c_str(), entry.size());
            continue;
        }
        // A chunk ends past 2000 bytes, or earlier when the entry would not fit the room left.
        if (offset > kCompChunkFill || offset + entry.size() > CompDataChunk::kBodyCapacity) {
            chunks[chunk].Length = offset;
            ++chunk;
            offset = 0;
        }
        // When no chunk is left, entry i is not copied. The loop breaks with i unchanged, so *next
        // points at this entry and the caller's next round starts with it.
        if (chunk >= kMaxCompChunks) {
            platform::Con().Print("ERROR: CExtPanel::CollectCompDataFrame\n");
            break;
        }
        std::memcpy(chunks[chunk].Body + offset, entry.data(), entry.size());
        offset += static_cast<uint32_t>(entry.size());
    }
    if (next != nullptr) {
        *next = i;
    }
    if (chunk >= kMaxCompChunks) {
        return kMaxCompChunks;  // the last chunk's length was set when it was closed
    }
    // The open chunk keeps its offset as its length. That length is 0 when every entry from first
    // was skipped, or when first was already past the end; SendtoComputer skips such chunks.
    chunks[chunk].Length = offset;
    return chunk + 1;
}

// Only appends the frame to the port's output buffer under the port's mutex; the bytes are written
// later by FlushCompPort. On failure, error tells why. It is 0 while the Ethernet link reconnects,
// for a socket port. It is EBADF with no output, no clock or a closed descriptor. It is the port's
// stored write error after a failed write. It is ENOBUFS when the buffer refuses the bytes.
bool CExtPanel::QueueCompFrame(uint8_t port, const uint8_t* bytes, size_t n, int& error) {
    if (IsSocketPort(port) && Panel != nullptr && Panel->Addresses().IsEtherReConnect() != 0) {
        platform::Con().Print("Panel->IsEtherReConnect()\n");
        error = 0;
        return false;
    }
    CompOutput* output = GetCompOutput(port);
    if (output == nullptr || clock == nullptr) {
        error = EBADF;
        return false;
    }
    std::lock_guard lock(*portMutex[port]);
    if (fdtty[port] < 0) {
        error = EBADF;
        return false;
    }
    // A port whose last write failed takes nothing until a write goes through again.
    if (output->Error() != 0) {
        error = output->Error();
        return false;
    }
    // Append is given the current time, the same clock that WriteOut receives when the bytes go
    // out.
    if (!output->Append(bytes, n, clock->Now())) {
        error = ENOBUFS;
        return false;
    }
    return true;
}

// Writes what is queued for one port, through the socket or serial writer chosen by the kind of
// port, holding only that port's mutex. WriteOut records any write error in the output. From then
// on QueueCompFrame refuses new frames for the port.
void CExtPanel::FlushCompPort(uint8_t port) {
    CompOutput* output = GetCompOutput(port);
    if (output == nullptr || serialPorts == nullptr || clock == nullptr) {
        return;
    }
    std::lock_guard lock(*portMutex[port]);
    const int fd = fdtty[port];
    if (fd < 0 || output->Pending() == 0) {
        return;
    }
    const int before = output->Error();
    const bool socket = IsSocketPort(port);
    output->WriteOut(
        [&](const uint8_t* bytes, size_t n) {
            return socket ? sockets->Write(fd, bytes, n) : serialPorts->Write(fd, bytes, n);
        },
        clock->Now());
    const int error = output->Error();
    // Logs only an error that is new or different from the one stored before this write, so a port
    // that keeps failing is not reported on every pass.
    if (error != 0 && error != before) {
        platform::Con().Printf("write error %d ttyNum = %u count_byte %d str = %s\n", error, port, -1,
                               std::strerror(error));
    }
}

void CExtPanel::FlushCompPorts() {
    for (uint8_t port : kCompPorts) {
        FlushCompPort(port);
    }
}

size_t CExtPanel::GetCompPending(uint8_t port) {
    CompOutput* output = GetCompOutput(port);
    if (output == nullptr) {
        return 0;
    }
    std::lock_guard lock(*portMutex[port]);
    return output->Pending();
}

// Returns 1 when every frame was queued, and also for an out-of-range port or an empty table. It
// returns -1 at the first frame that could not be queued, and the frames after it are not tried.
// The chunk and frame buffers are left uninitialized; only the first Length bytes of each body are
// read.
int CExtPanel::SendtoComputer(uint8_t port, TextCadrTable& table, uint8_t verbose) {
    if (port >= kPortCount || table.CadrCount() == 0) {
        return 1;
    }
    auto chunks = std::make_unique_for_overwrite<CompDataChunk[]>(kMaxCompChunks);
    auto frame = std::make_unique_for_overwrite<CompFrame>();
    uint16_t first = 0;
    // The loop ends because each CollectCompDataFrame call returns a next that lies past first.
    while (first < table.CadrCount()) {
        if (verbose != 0) {
            platform::Con().Print("CollectCompDataFrame\n");
        }
        uint16_t next = table.CadrCount();
        const int n = CollectCompDataFrame(table, chunks.get(), first, &next);
        if (verbose != 0) {
            platform::Con().Printf("CollectCompDataFrame %d\n", n);
        }
        for (int i = 0; i < n; ++i) {
            if (chunks[i].Length == 0) {
                continue;
            }
            if (verbose != 0) {
                platform::Con().Print("CollectCompFrame\n");
            }
            CollectCompFrame(*frame, chunks[i].Body, chunks[i].Length);
            // A frame that CollectCompFrame leaves with length 0 is skipped rather than queued.
            if (frame->Length != 0 && !WriteCompFrame(port, *frame, verbose)) {
                return -1;
            }
        }
        first = next;
    }
    return 1;
}

// Queues one frame, trying again at once after a failure until kCompWriteAttempts is reached.
// ENOBUFS stops the loop after a single attempt. EPIPE, EBADF, or the third failure on a TCP port
// raises the count to give up.
bool CExtPanel::WriteCompFrame(uint8_t port, const CompFrame& frame, uint8_t verbose) {
    int attempts = 0;
    bool written = false;
    do {
        if (verbose != 0) {
            platform::Con().Print("do\n");
            platform::Con().Printf("sendto_ %u %d %u\n", port, GetPortFd(port), frame.Length);
        }
        int error = 0;
        written = QueueCompFrame(port, frame.Data, frame.Length, error);
        if (verbose != 0) {
            TraceCompWrite(port, frame, written);
        }
        if (!written) {
            platform::Con().Printf("write error %d ttyNum = %u count_byte %d str = %s\n", error, port, -1,
                                   std::strerror(error));
            if (error == ENOBUFS) {
                // The PC has not taken enough of what waits for it: the frame waits for a later pass, and
                // trying again at once could not help.
                ++attempts;
                // Attempts is 1 here. The break skips the increment below, so ReportWriteAttempts
                // stays silent for a full buffer.
                break;
            }
            attempts = AttemptsAfterWriteError(*this, port, error, attempts);
        }
        ++attempts;
    } while (!written && attempts < kCompWriteAttempts);
    ReportWriteAttempts(*this, port, attempts);
    return written;
}

// The table is cleared even when sending failed, so its entries are dropped, not kept for the next
// pass.
bool CExtPanel::SendAndClear(uint8_t port, TextCadrTable& table, uint8_t verbose) {
    const int result = SendtoComputer(port, table, verbose);
    ClearTextCadr(table);
    return result >= 0;
}

// One pass for the PC on a port; it returns 1 when the pass ran to its end or stopped early on
// purpose, and 0 on a failed send or an unusable connection. Channel entries always go out first.
// Then, on a connection other than the main user, the pass stops there while any accessory still
// has data waiting. Slow values, signals, restore data, the file part and accessory statuses
// follow in that order, and changes on slow passes only.
uint8_t CExtPanel::SendCompCadrs(uint8_t port, TextCadrTable& table, uint8_t justSentAll) {
    if (port >= kPortCount || Panel == nullptr || Panel->GetChrom() == nullptr || compNumber[port] < 0) {
        ClearTextCadr(table);
        return 0;
    }
    const uint8_t n = static_cast<uint8_t>(compNumber[port]);
    CompBuildContext context{*Panel, table, n, static_cast<uint8_t>(n + 1), justSentAll, nullptr, 0, 0};
    // The rhythm counts 1, 2, 0 across calls, so slow values and changes go out on every third
    // pass, when it returns to 0.
    sendRhythm[port] = static_cast<uint8_t>((sendRhythm[port] + 1) % 3);
    const bool slow = sendRhythm[port] == 0;

    compBuilders.Run(CompBuilder::ChannelStage, context);
    if (!SendAndClear(port, table)) {
        return 0;
    }
    if (context.slot != Panel->Connections().GetMainUser() && AnyExtDevDataPending(Panel->GetChrom())) {
        return 1;  // accessory data for the main user go first
    }
    if (slow && !SendSlowValues(port, context)) {
        return 0;
    }
    // A serial PC does not need the Ethernet link; a TCP client without it is gone.
    if (IsSocketPort(port) && !IsEth0Running(Panel->GetNetwork())) {
        if (IsCompConnected(port)) {
            CloseSocket(port);
        }
        return 0;
    }
    if (!SendSignals(port, context, slow) || !SendRestoreData(port, context) || !SendFilePart(port, context) ||
        !SendExtDevStatuses(port, context)) {
        return 0;
    }
    if (slow && Panel->Connections().Changes().Count(context.slot) != 0 && !SendChanges(port, context)) {
        return 0;
    }
    return 1;
}

// Current values and gas channel entries share one send; date and time, then status, each get
// their own send. The first failure ends the rest.
bool CExtPanel::SendSlowValues(uint8_t port, CompBuildContext& context) {
    compBuilders.Run(CompBuilder::CurrentValues, context);
    compBuilders.Run(CompBuilder::GasChannel, context);
    if (!SendAndClear(port, context.table)) {
        return false;
    }
    compBuilders.Run(CompBuilder::DateTime, context);
    if (!SendAndClear(port, context.table)) {
        return false;
    }
    compBuilders.Run(CompBuilder::Status, context);
    return SendAndClear(port, context.table);
}

// Compares the points that detectors count as taken for this connection before and after the
// signal builders run. The difference is credited to the sent counter when the send succeeded and
// to the lost counter when it failed. For example, 120 taken and a failed send add 120 to lost.
bool CExtPanel::SendSignals(uint8_t port, CompBuildContext& context, bool slow) {
    CChromatograph& chrom = *Panel->GetChrom();
    const uint8_t n = context.connection;
    const uint64_t takenBefore = TakenSignalPoints(chrom, n);
    compBuilders.Run(CompBuilder::Signal, context);
    if (slow) {
        compBuilders.Run(CompBuilder::SignalValues, context);
    }
    const bool signalsSent = SendAndClear(port, context.table);
    const uint64_t taken = TakenSignalPoints(chrom, n) - takenBefore;
    if (n < signalPointsSent.size()) {
        (signalsSent ? signalPointsSent : signalPointsLost)[n] += taken;
    }
    return signalsSent;
}

// Each channel whose restore-data builder added anything is sent on its own. A channel that added
// nothing causes no send.
bool CExtPanel::SendRestoreData(uint8_t port, CompBuildContext& context) {
    CChromatograph& chrom = *Panel->GetChrom();
    for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
        context.element = &chrom.GetChannel(i);
        const bool added = compBuilders.Run(CompBuilder::RestoreData, context) != 0;
        context.element = nullptr;
        if (added && !SendAndClear(port, context.table)) {
            return false;
        }
    }
    return true;
}

// The ready flag is cleared only after a successful send, so a failed send leaves the part to be
// built again on the next pass.
bool CExtPanel::SendFilePart(uint8_t port, CompBuildContext& context) {
    // The file part waits for its builder; until then its flag stays for it.
    if (Panel->Transfer().IsSendReady() != 0 && compBuilders.IsBuilt(CompBuilder::FilePart)) {
        compBuilders.Run(CompBuilder::FilePart, context);
        if (!SendAndClear(port, context.table)) {
            return false;
        }
        Panel->Transfer().ClearSendReady();
    }
    return true;
}

// Each accessory gets its own send, even when its builder added no entry; an empty table sends
// nothing and counts as success.
bool CExtPanel::SendExtDevStatuses(uint8_t port, CompBuildContext& context) {
    CChromatograph& chrom = *Panel->GetChrom();
    for (uint16_t i = 0; i < chrom.GetExtDevsCount(); ++i) {
        context.element = chrom.GetExtDev(i);
        compBuilders.Run(CompBuilder::ExtDevStatus, context);
        context.element = nullptr;
        if (!SendAndClear(port, context.table)) {
            return false;
        }
    }
    return true;
}

// Pops changes for the slot until the budget is used up or the queue is empty. The entries build
// up in the table and go out in one send at the end. Each change counts what HandleChange returns
// plus one. For example, a change of the regulator methods with three regulators counts 4. The
// last change can push the count past the budget.
bool CExtPanel::SendChanges(uint8_t port, CompBuildContext& context) {
    uint16_t count = 0;
    while (count < kChangeBudget && Panel->Connections().Changes().Count(context.slot) != 0) {
        const ParamAddress change = Panel->Connections().Changes().Pop(context.slot);
        count = static_cast<uint16_t>(count + HandleChange(context, change) + 1);
    }
    platform::Con().Printf("SendCompCadrs cntMsg = %u\n", count);
    return SendAndClear(port, context.table);
}

// First, holding the main lock, it sends every change still queued for each connected PC into the
// shared table. Then, without that lock, it flushes the ports and polls until no open port without
// an error has bytes waiting, or until kLastFramesMicros has passed. Bytes still waiting at that
// point are reported.
void CExtPanel::SendLastFrames() {
    if (Panel == nullptr || Panel->GetChrom() == nullptr || clock == nullptr) {
        return;
    }
    {
        auto model = LockMain(mainMutexRef);
        for (uint8_t port : kCompPorts) {
            if (!IsCompConnected(port) || compNumber[port] < 0) {
                continue;
            }
            const uint8_t n = static_cast<uint8_t>(compNumber[port]);
            CompBuildContext context{*Panel, *compCadrs, n, static_cast<uint8_t>(n + 1), 0, nullptr, 0, 0};
            // The loop stops when the slot's queue is empty or a send fails, so a failing port
            // does not keep popping changes.
            while (Panel->Connections().Changes().Count(context.slot) != 0 && SendChanges(port, context)) {
            }
        }
    }
    // The stop is already set: this wait has its own bound instead.
    const platform::StopToken never;
    const uint64_t end = clock->Now() + kLastFramesMicros;
    while (true) {
        FlushCompPorts();
        bool waiting = false;
        for (uint8_t port : kCompPorts) {
            CompOutput* output = GetCompOutput(port);
            std::lock_guard lock(*portMutex[port]);
            // A closed port, or one whose last write failed, no longer counts as waiting, since
            // its bytes cannot go out.
            waiting = waiting || (fdtty[port] >= 0 && output->Pending() != 0 && output->Error() == 0);
        }
        if (!waiting) {
            return;
        }
        if (clock->Now() >= end) {
            break;
        }
        // Each sleep lasts at most one poll interval and never passes the deadline.
        clock->SleepUntil(std::min(end, clock->Now() + kLastFramesPollMicros), never);
    }
    for (uint8_t port : kCompPorts) {
        if (const size_t left = GetCompPending(port); left != 0 && fdtty[port] >= 0) {
            platform::Con().Printf("CExtPanel: %zu bytes for the PC on %u not taken, the link closes\n", left, port);
        }
    }
}

// An out-of-range connection gives the counters as default-constructed. Otherwise sent and dropped
// start from this link's own counters. Every detector then adds its queued and dropped points for
// the connection; with no chromatograph, only this link's counters count.
CExtPanel::CompSignalCounters CExtPanel::GetSignalCounters(uint8_t connection) const {
    CompSignalCounters counters;
    if (connection >= signalPointsSent.size()) {
        return counters;
    }
    counters.sent = signalPointsSent[connection];
    counters.dropped = signalPointsLost[connection];
    CChromatograph* chrom = Panel != nullptr ? Panel->GetChrom() : nullptr;
    for (uint16_t i = 0; chrom != nullptr && i < chrom->GetDetectorsCount(); ++i) {
        const DetectorSamples::PointCounts points = chrom->GetDetector(i)->GetPointCounts(connection);
        counters.queued += points.queued;
        counters.dropped += points.dropped;
    }
    return counters;
}

// The entries one change adds, counted against the change budget (the change itself counts once more).
uint16_t CExtPanel::HandleChange(CompBuildContext& context, const ParamAddress& change) {
    const ChangeRow* row = FindChangeRow(change.Param);
    // Only numbers listed in the table are checked for a copy still queued; an unlisted number
    // always goes through CollectModifiedCadrs.
    if (row != nullptr && Panel->Connections().Changes().HasQueued(context.slot, change)) {
        return 0;  // the later copy still queued goes out in its place
    }
    CChromatograph& chrom = *Panel->GetChrom();
    uint16_t count = 0;
    const ChangeHandling handling = row != nullptr ? row->handling : ChangeHandling::Dedupe;
    switch (handling) {
        case ChangeHandling::RegulatorLinks:
            compBuilders.Run(CompBuilder::RegulatorLinks, context);
            // Counts 1 whatever the builder added.
            return 1;
        case ChangeHandling::RegulatorMethods:
        case ChangeHandling::RegulatorConfigs:
            for (uint16_t i = 0; i < chrom.GetRegulatorsCount(); ++i) {
                context.element = chrom.GetRegulator(i);
                compBuilders.Run(handling == ChangeHandling::RegulatorMethods ? CompBuilder::RegulatorMethod
                                                                               : CompBuilder::RegulatorConfig,
                                 context);
                // Counts one per regulator, not by what the builder returned.
                ++count;
            }
            break;
        case ChangeHandling::Thermostats:
            for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
                context.element = chrom.GetThermostat(i);
                // Here the count is what the two builders returned, summed over every thermostat.
                count = static_cast<uint16_t>(count + compBuilders.Run(CompBuilder::ThermostatConfig, context) +
                                              compBuilders.Run(CompBuilder::ThermostatMethod, context));
            }
            break;
        case ChangeHandling::InPorts:
            for (uint16_t i = 0; i < chrom.GetInPortsCount(); ++i) {
                context.element = chrom.GetInPort(i);
                count = static_cast<uint16_t>(count + compBuilders.Run(CompBuilder::InPortConfig, context) +
                                              compBuilders.Run(CompBuilder::InPortMethod, context));
            }
            break;
        case ChangeHandling::Element:
            // The change's class and number steer the element builder, and they are reset right
            // after so that later builders do not see them.
            context.addrClass = change.Class;
            context.addrNumber = change.Number;
            compBuilders.Run(CompBuilder::ElementCadrs, context);
            context.addrClass = 0;
            context.addrNumber = 0;
            return 1;
        case ChangeHandling::Dedupe:
            return CollectModifiedCadrs(*Panel, context.table, change, context.slot);
    }
    // The loops leave the last element in the context; it is cleared so the next builder run does
    // not act on it.
    context.element = nullptr;
    return count;
}
