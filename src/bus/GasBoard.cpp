#include "bus/GasBoard.h"

#include <cmath>

#include "bus/BusAccess.h"
#include "platform/Console.h"
#include "regulation/GasChannel.h"

float GasBoardAtmPressure(uint32_t value) {
    return static_cast<float>(static_cast<double>(value) * 0.001662177 + 10.555556);
}

void AppendSetPointMessage(BusCadr& cadr, uint8_t slot, uint32_t code) {
    const uint8_t message[] = {5, kGasMsgSetPoint, slot, static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
                               static_cast<uint8_t>(code >> 16)};
    for (uint8_t byte : message) {
        cadr.Body[cadr.Length++] = byte;
    }
}

void WriteGasBoardData(platform::BusDevice& bus, uint8_t address, CLog& log, const BusCadr& cadr) {
    BusCadr frame = cadr;
    frame.Address = kBusDataWrite | (address & kBusAddressMask);
    BusWrite(bus, frame, log);
    PollStatus(bus, address);
}

bool SendGasBoardCommand(platform::BusDevice& bus, uint8_t address, CLog& log, uint8_t code, uint8_t value) {
    if (!WaitAck(bus, address, log)) {
        return false;
    }
    BusCadr cadr;
    cadr.Address = kBusCommandWrite | (address & kBusAddressMask);
    cadr.Length = 2;
    cadr.Body[0] = code;
    cadr.Body[1] = value;
    BusWrite(bus, cadr, log);
    PollStatus(bus, address);
    return true;
}

int ReadGasBoardReply(platform::BusDevice& bus, uint8_t address, CLog& log, int tries, BusCadr& reply) {
    int r = -1;
    for (int i = 0; i < tries && r != 0; ++i) {
        reply.Address = kBusDataRead | (address & kBusAddressMask);
        r = BusRead(bus, reply, log);
    }
    return r;
}

float GasChannelRampSetPoint(CGasChannel& gas, uint32_t clockHundredths) {
    if (gas.GetProgramming() != 1) {
        return gas.GetDesiredValue();
    }
    platform::Console& con = platform::Con();
    const float y2 = static_cast<float>(gas.GetCurrentIso().GetValueTenths());
    float y1 = 0.0f;
    float x2 = 0.0f;
    if (const IsoBar* prev = gas.GetPrevIso()) {
        y1 = static_cast<float>(prev->GetValueTenths());
        const int32_t rate = prev->GetRateRaw();
        if (rate != 0) {
            x2 = static_cast<float>(std::fabs(static_cast<double>(y2) - y1) * 60.0 / rate);
        }
    } else {
        con.Print("PrevIso == NULL\n");
    }
    const float x1 = 0.0f;
    const float x = static_cast<float>(clockHundredths / 100.0 - gas.GetStartTime());
    con.Printf("y2 = %f\n", y2);
    con.Printf("y1 = %f\n", y1);
    con.Printf("x2 = %f\n", x2);
    con.Printf("x1 = %f\n", x1);
    con.Printf("x = %f\n", x);
    float controlAction = 0.0f;
    if (x2 - x1 != 0.0f) {
        controlAction = y2 > y1 ? (y2 - y1) * (x - x1) / (x2 - x1) + y1 : y1 - (y1 - y2) * (x - x1) / (x2 - x1);
    }
    if (y2 == y1 || x > x2) {
        controlAction = y2;
    }
    con.Printf("controlAction = %f\n", controlAction);
    gas.SetRampValue(controlAction / 10.0f);
    return gas.GetRampValue();
}

void EndGasChannelRamp(CGasChannel& gas, float setPoint) {
    const IsoBar* prev = gas.GetPrevIso();
    if (gas.GetProgramming() != 1 || prev == nullptr) {
        return;
    }
    const IsoBar& current = gas.GetCurrentIso();
    const bool rising = current.GetValueTenths() > prev->GetValueTenths();
    if (rising ? setPoint >= current.GetValue() : setPoint <= current.GetValue()) {
        gas.SetRampDone();
    }
}
