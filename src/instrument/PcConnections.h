// What the instrument keeps for the PCs it serves: change queues and each connection's state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "model/Element.h"
#include "services/ChangeQueues.h"

// What the instrument keeps for the PCs it serves: the change queues, each connection's write permission
// and method-load bracket, the method-load mode that decides how a configuration signature is taken, the
// TCP client slots, the re-send requests and the counts of served and open connections. Connections are
// numbered 0-2; a number that names no connection (the panel, a file) reads as the defaults say.
class PcConnections {
public:
    static constexpr uint8_t kClientSlotCount = 3;

    ChangeQueues& Changes() { return changeQueues; }
    const ChangeQueues& Changes() const { return changeQueues; }

    void SetWriteEnabled(uint8_t connection, uint8_t flag);
    // A number that names no connection may always write.
    uint8_t IsWriteEnabled(uint8_t connection) const;
    void SetBrmFlag(uint8_t connection, uint8_t flag);
    uint8_t GetBrmFlag(uint8_t connection) const;
    void SetMethodLoadMode(uint8_t mode) { methodLoadMode = mode; }
    uint8_t GetMethodLoadMode() const { return methodLoadMode; }
    // "MH~": the signature the PC sent as decimal text decides its write permission, unless the mode is 0.
    // `signatureOf` answers this instrument's signature of kind 0 or 1; a higher kind is ignored.
    void TakeConfigSignature(uint8_t connection, const char* text,
                             const std::function<uint32_t(uint8_t kind)>& signatureOf);
    // "BRM" opens a method load; in mode 2 it withdraws the permission until "FRM" closes the load.
    void OpenMethodLoad(uint8_t connection);
    void CloseMethodLoad(uint8_t connection);

    // TCP client slots 0-2: the client's address text and the source (PC connection + 1) it serves, 0 free.
    void SetClientAddress(uint8_t slot, const std::string& address);
    std::string GetClientAddress(uint8_t slot) const;
    void SetClientConnection(uint8_t slot, uint8_t value);
    uint8_t GetClientConnection(uint8_t slot) const;

    // A connection's request to have everything sent again; taken once by that connection's sender.
    void SetReSendRequest(uint8_t connection);
    bool TakeReSendRequest(uint8_t connection);

    uint8_t GetMaxCompConnections() const { return maxCompConnections; }
    // Only one or two PCs may be served: any value other than 1 means 2.
    void SetMaxCompConnections(uint8_t count) { maxCompConnections = count == 1 ? 1 : 2; }
    uint8_t GetMainUser() const { return mainUser; }
    void SetMainUser(uint8_t connection) { mainUser = connection; }
    uint8_t GetCntOpenedSocks() const { return cntOpenedSocks; }
    void SetCntOpenedSocks(uint8_t count) { cntOpenedSocks = count; }
    // Whether a PC is connected at all.
    void SetConnected(uint8_t flag) { connected = flag; }
    uint8_t IsConnected() const { return connected; }

private:
    ChangeQueues changeQueues;
    std::array<uint8_t, kComputerCount> writeEnabled{1, 1, 1};
    std::array<uint8_t, kComputerCount> brmFlags{};
    uint8_t methodLoadMode = 0;
    std::array<std::string, kClientSlotCount> clientAddresses;
    std::array<uint8_t, kClientSlotCount> clientConnections{};
    std::array<uint8_t, kComputerCount> reSendRequests{};
    uint8_t maxCompConnections = 1;
    uint8_t mainUser = 0;
    uint8_t cntOpenedSocks = 0;
    uint8_t connected = 0;
};
