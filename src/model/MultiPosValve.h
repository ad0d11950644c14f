// A multi-position valve driven over a serial line or an accessory port, as a kind of tap.
#pragma once

#include <cstdint>
#include <string>

#include "model/Tap.h"

// A multi-position valve driven over a serial line (VirtualType 100) or a framed accessory port (101). The
// accessory link keeps its polling state here.
class CMultiPosValve : public CTap {
public:
    CMultiPosValve() = default;

    uint16_t GetCompNumber() override;

    uint8_t GetValveIndex() const { return ValveIndex; }
    void SetValveIndex(uint8_t i) { ValveIndex = i; }
    std::string GetLastCommand() const { return LastCommand; }
    void SetLastCommand(const std::string& command) { LastCommand = command; }
    uint8_t IsPosCountKnown() const { return PosCountKnown; }
    void SetPosCountKnown() { PosCountKnown = 1; }
    uint8_t GetPosCount() const { return PosCount; }
    void SetPosCount(uint8_t n) { PosCount = n; }
    // The texts come from the valve or a user; they are stored without control bytes.
    std::string GetVersion() const { return Version; }
    void SetVersion(const std::string& text);
    std::string GetDate() const { return Date; }
    void SetDate(const std::string& text);
    uint8_t GetID() const { return ID; }
    void SetID(uint8_t id) { ID = id; }
    uint8_t GetNewID() const { return NewID; }
    void SetNewID(uint8_t id) { NewID = id; }
    uint8_t GetLastPollSecond() const { return LastPollSecond; }
    void SetLastPollSecond(uint8_t s) { LastPollSecond = s; }
    uint8_t GetSilenceSeconds() const { return SilenceSeconds; }
    void SetSilenceSeconds(uint8_t s) { SilenceSeconds = s; }
    std::string GetValveName() const { return ValveName; }
    void SetValveName(const std::string& name);

    // The name holds a capital W directly followed by a capital T, with the W at index 2 or later: such
    // valves take the higher temperature limit.
    bool HasWT() const;

private:
    uint8_t ValveIndex = 0;
    std::string LastCommand;
    uint8_t PosCountKnown = 0;
    uint8_t PosCount = 0;
    std::string Version;
    std::string Date;
    uint8_t ID = 0;
    uint8_t NewID = 0;
    uint8_t LastPollSecond = 0;
    uint8_t SilenceSeconds = 0;
    std::string ValveName;
};

// The tap as the multi-position valve it is; null for a plain tap. The one place that tells the two classes
// apart: a tap's virtual type says which it should be, detection makes the class to match.
const CMultiPosValve* MultiPosValveOf(const CTap& tap);
CMultiPosValve* MultiPosValveOf(CTap& tap);
