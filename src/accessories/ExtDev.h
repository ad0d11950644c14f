// The common root of the accessories on the serial ports: their kinds, commands, method records and what
// the channel asks of each.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/BoundedQueue.h"
#include "accessories/PeripheralCadr.h"
#include "model/Element.h"
#include "model/RegulatorOwner.h"
#include "model/ThermOwner.h"

class CClapan;
class CTap;
class CThermostat;

// Kinds of accessory: the subtype of an element of type TYPE_ED.
enum ExtDevKind : uint16_t {
    EXT_DEV_AS = 0,    // liquid autosampler (CALS)
    EXT_DEV_HSS = 1,   // headspace sampler (CAVS)
    EXT_DEV_GAS = 2,   // gas autosampler (CAGS)
    EXT_DEV_CND = 3,   // conditioner (CConditioner)
    EXT_DEV_TDS = 4,   // thermal desorber (CTDesorber)
    EXT_DEV_PYR = 5,   // pyrolyser (CPyrolysis)
    EXT_DEV_ASD = 6,   // liquid autosampler serving every channel (CALS3D)
    EXT_DEV_BON = 7,   // CBON
    EXT_DEV_PRL = 8,   // pyrolyser (CPyrolysisPB)
    EXT_DEV_DES = 9,   // desorber (CDesorberPB)
    EXT_DEV_HS = 10,   // hydrogen sensor (CHydroSensor)
    EXT_DEV_CHB = 11,  // cryo hub (CCryoHub)
    EXT_DEV_ED = 12,   // manual external device without a serial link (CManualExtDev)
};

// Commands an accessory sends; the last one waits in the device until the main loop consumes it.
enum ExtDevCommand : uint8_t {
    EXT_COMMAND_START = 0,
    EXT_COMMAND_METHOD_REQUEST = 1,
    EXT_COMMAND_END = 2,
    EXT_COMMAND_STOP = 3,
    EXT_COMMAND_PRESTART = 4,
    EXT_COMMAND_NONE = 255,
};

// Common root of the accessories' method records, so one slot interface carries the record of every kind.
// A record handed to SetMethod must be of the device's own kind.
struct ExtMethodRecord {};

// A measured temperature is ready when it lies within 1.0 degree of its set point, both ends included.
bool IsTempWithinOneDegree(float setPoint, float measured);

// Base of every accessory: its port, its last command, the states last reported to it, the pending method
// and configuration sends, its error codes, its version and two bounded frame queues. An accessory may be
// heated by a thermostat of the instrument. Every accessory has the regulator slots, so the channel's walks
// over regulators take all of them alike; only the manual device's rows fill them.
class CExtDev : public CElement, public CThermOwner, public CRegulatorOwner {
public:
    static constexpr uint8_t kErrorCodeCount = 20;
    static constexpr size_t kReceivedDataCapacity = 10;
    static constexpr size_t kDataToSendCapacity = 20;

    CExtDev() = default;
    ~CExtDev() override = default;

    // A device on a port is addressed by port + 1, a manual device by its own number + 1.
    uint16_t GetCompNumber() override;
    // The base copies nothing: a kind copies its own records, and only those that need it copy the thermostat's.
    void CopyMethod(uint8_t destination, uint8_t source) override;

    CThermostat* GetHeatingThermostat() const override { return GetThermostat(); }
    CGasChannel* GetServedGasChannel(uint8_t gasIndex) const override { return GetGasChannel(gasIndex); }
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }

    // Ready without a gas channel for gas index 0, else that channel's readiness.
    bool IsRegulatorReady() const;
    // Whether the accessory holds its channel's readiness now; `inSeries`: the channel runs a series. A kind
    // without a test of its own never holds.
    virtual bool HoldsReadiness(bool inSeries) const;
    // Whether a hold of this kind keeps the channel from starting (the cryogenic hub's alone).
    virtual bool HoldBlocksStart() const { return false; }
    // An analysis ended: a connected device with a timed cycle returns to idle and answers true, which ends
    // the channel's series; every other kind answers false.
    virtual bool EndCycle() { return false; }
    // A pass of the channel's cycle at clock second `now`, the channel running series `series` (0: none): a
    // connected device with a timed cycle follows the series, moves through purge, sampling and blowing, and
    // answers true when its blowing ends the series; every other kind answers false.
    virtual bool StepSeries(uint8_t /*series*/, uint32_t /*now*/) { return false; }

    // The tap and the valve of the instrument the accessory samples through; only the manual device has them.
    virtual CTap* GetTap() const { return nullptr; }
    virtual void ClearTap() {}
    virtual CClapan* GetValve() const { return nullptr; }
    virtual void ClearValve() {}

    // Method-slot protocol; a kind without method records keeps these.
    virtual void ResetMethod(uint8_t slot);
    virtual void ClearComputerData(uint8_t connection);
    virtual void SetMethod(uint8_t slot, const ExtMethodRecord* record);
    virtual ExtMethodRecord* GetMethod(uint8_t slot);

    // The step counts of the temperature programmes in the method of the slot, programme by programme; none
    // for a kind without programmes.
    static constexpr uint8_t kMaxPrograms = 3;
    using StepCounts = std::array<uint16_t, kMaxPrograms>;
    virtual StepCounts GetStepCounts(uint8_t) { return {}; }
    // Whether the instrument's method drives the accessory (a liquid sampler set so); no other kind is.
    virtual bool IsMethodControlled() const { return false; }
    // Whether the accessory is the manual model of a kind made as a manual and an automatic one (the thermal
    // desorber); a kind of one model is not.
    virtual bool IsManualModel() const { return false; }

    uint8_t GetPortNumber() const { return PortNumber; }
    void SetPortNumber(uint8_t port) { PortNumber = port; }
    uint8_t IsConnected() const { return Connected; }
    void SetConnected(uint8_t connected) { Connected = connected; }

    // 255 (none) reads as -1.
    int8_t GetExtCommand() const { return static_cast<int8_t>(ExtCommand); }
    void SetExtCommand(uint8_t command) { ExtCommand = command; }
    void ClearExtCommand() { ExtCommand = EXT_COMMAND_NONE; }
    int8_t GetCommandParam() const { return static_cast<int8_t>(CommandParam); }
    void SetCommandParam(uint8_t param) { CommandParam = param; }

    uint8_t GetAnalysisState() const { return AnalysisState; }
    void SetAnalysisState(uint8_t state) { AnalysisState = state; }
    uint8_t GetSeriesState() const { return SeriesState; }
    void SetSeriesState(uint8_t state) { SeriesState = state; }

    void SetMethodChanged() { MethodChanged = 1; }
    void ClearMethodChanged() { MethodChanged = 0; }
    bool IsMethodChanged() const { return MethodChanged != 0; }
    // A stop the operator forced on a liquid sampler; the link sends it and clears the request.
    void RequestForcedStop() { ForcedStop = 1; }
    void ClearForcedStop() { ForcedStop = 0; }
    bool IsForcedStop() const { return ForcedStop != 0; }
    void SetConfigChanged() { ConfigChanged = 1; }
    void ClearConfigChanged() { ConfigChanged = 0; }
    bool IsConfigChanged() const { return ConfigChanged != 0; }

    // Flag 0 set means no error. A code beyond the table is not flagged; the device keeps only the last such
    // code (0: none since the last reset), so one repeated every second can be reported once.
    void SetErrorCode(uint8_t code);
    void ClearNoErrorFlag() { ErrorCodes[0] = 0; }
    void ResetErrorCodes();
    bool HasErrorCode(uint8_t code) const { return code < kErrorCodeCount && ErrorCodes[code] != 0; }
    uint8_t GetLastHighErrorCode() const { return LastHighErrorCode; }

    uint8_t GetVirtualType() const override { return VirtualType; }
    void SetVirtualType(uint8_t type) { VirtualType = type; }
    uint8_t GetVirtualNumber() const { return VirtualNumber; }
    void SetVirtualNumber(uint8_t number) { VirtualNumber = number; }
    bool IsManualExtDev() const { return GetSubType() == EXT_DEV_ED; }

    // Only a manual device of this external type takes part in the start and ready exchange, in a timed cycle.
    static constexpr uint8_t kCycledExtType = 5;
    void SetExtType(uint8_t type);
    uint8_t GetExtType() const { return ExtType; }
    uint8_t GetExtPort() const { return ExtPort; }
    void SetExtPort(uint8_t port) { ExtPort = port; }

    // The text comes from the device: it is stored without control bytes.
    void SetVersion(std::string_view version);
    std::string GetVersion() const { return Version; }
    uint8_t GetModification() const { return Modification; }
    void SetModification(uint8_t modification) { Modification = modification; }

    // Received data frames (the frame type already removed). A full queue drops the new frame.
    void AddReceivedData(const PeripheralCadr& frame);
    // Length 0 when nothing is queued; otherwise the oldest frame, which leaves the queue.
    PeripheralCadr& PopReceivedData(PeripheralCadr& out);
    size_t GetReceivedDataCount() const { return ReceivedData.Size(); }

    // Frames waiting to go to the device. A full queue drops the new frame.
    void AddDataToSend(const PeripheralCadr& frame);
    // Length 0 when nothing is queued; otherwise a copy of the oldest frame, which stays queued.
    PeripheralCadr& PeekDataToSend(PeripheralCadr& out) const;
    void PopDataToSend();
    size_t GetDataToSendCount() const { return DataToSend.Size(); }

private:
    uint8_t PortNumber = 0;
    uint8_t Connected = 0;
    uint8_t ExtCommand = EXT_COMMAND_NONE;
    uint8_t CommandParam = 0;
    uint8_t AnalysisState = 0;
    uint8_t SeriesState = 0;
    uint8_t MethodChanged = 0;
    uint8_t ConfigChanged = 0;
    uint8_t ForcedStop = 0;
    uint8_t ErrorCodes[kErrorCodeCount] = {1};
    uint8_t LastHighErrorCode = 0;
    uint8_t VirtualType = 0;
    uint8_t VirtualNumber = 0;
    uint8_t ExtType = 0;
    uint8_t ExtPort = 0;
    std::string Version;
    uint8_t Modification = 0;
    BoundedQueue<PeripheralCadr, kReceivedDataCapacity> ReceivedData;
    BoundedQueue<PeripheralCadr, kDataToSendCapacity> DataToSend;
};

// Whether the device is an object of the class `Device`. Detection makes each kind's own class; a table of one
// kind's rows asks this once before its rows reach the class's members.
template <typename Device>
bool IsExtDevOf(const CExtDev& device) {
    return dynamic_cast<const Device*>(&device) != nullptr;
}
