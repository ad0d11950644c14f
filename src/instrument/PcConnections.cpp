// Per PC connection: write permission, configuration signature, method loading, client addresses and
// re-send requests.
#include "instrument/PcConnections.h"

#include <cstdlib>

#include "base/CheckedIndex.h"

namespace {

// Mode 0: a configuration signature leaves every connection's write permission as it is.
constexpr uint8_t kLoadModeIgnoreSignature = 0;
// Mode 2: opening a method load withdraws write permission until the load closes.
constexpr uint8_t kLoadModeBracketsWithdraw = 2;
constexpr uint8_t kLastSignatureKind = 1;

}  // namespace

void PcConnections::SetWriteEnabled(uint8_t connection, uint8_t flag) { WriteAt(writeEnabled, connection, flag); }

uint8_t PcConnections::IsWriteEnabled(uint8_t connection) const {
    // Bounds are checked here rather than through ReadAt, so a number past the array (the panel, a
    // file) reads as allowed (1), not 0.
    return connection < kComputerCount ? writeEnabled[connection] : 1;
}

void PcConnections::SetBrmFlag(uint8_t connection, uint8_t flag) { WriteAt(brmFlags, connection, flag); }
uint8_t PcConnections::GetBrmFlag(uint8_t connection) const { return ReadAt(brmFlags, connection); }

void PcConnections::TakeConfigSignature(uint8_t connection, const char* text,
                                        const std::function<uint32_t(uint8_t kind)>& signatureOf) {
    if (methodLoadMode == kLoadModeIgnoreSignature) {
        return;
    }
    // Read as a decimal number; what is not one reads 0, the signature of kind 0.
    const auto value = static_cast<uint32_t>(std::strtoll(text, nullptr, 10));
    // The kind sits in bits 16-19: text "65536" gives 0x10000, kind 1, compared with
    // signatureOf(1).
    const auto kind = static_cast<uint8_t>((value >> 16) & 0x0F);
    // Kinds 2-15 leave the permission unchanged.
    if (kind > kLastSignatureKind) {
        return;
    }
    // A match grants write permission and a mismatch withdraws it.
    SetWriteEnabled(connection, value == signatureOf(kind) ? 1 : 0);
}

void PcConnections::OpenMethodLoad(uint8_t connection) {
    SetBrmFlag(connection, 1);
    if (methodLoadMode == kLoadModeBracketsWithdraw) {
        SetWriteEnabled(connection, 0);
    }
}

void PcConnections::CloseMethodLoad(uint8_t connection) {
    SetBrmFlag(connection, 0);
    // Closing grants permission in every mode, even one a signature mismatch had withdrawn.
    SetWriteEnabled(connection, 1);
}

void PcConnections::SetClientAddress(uint8_t slot, const std::string& address) {
    WriteAt(clientAddresses, slot, address);
}
std::string PcConnections::GetClientAddress(uint8_t slot) const { return ReadAt(clientAddresses, slot); }
void PcConnections::SetClientConnection(uint8_t slot, uint8_t value) { WriteAt(clientConnections, slot, value); }
uint8_t PcConnections::GetClientConnection(uint8_t slot) const { return ReadAt(clientConnections, slot); }

void PcConnections::SetReSendRequest(uint8_t connection) { WriteAt(reSendRequests, connection, uint8_t{1}); }

// Read and cleared in one call, so each request brings exactly one re-send.
bool PcConnections::TakeReSendRequest(uint8_t connection) {
    const bool requested = ReadAt(reSendRequests, connection) != 0;
    WriteAt(reSendRequests, connection, uint8_t{0});
    return requested;
}
