// The handlers of the frames an accessory sends, one per frame type, run by the reading thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "accessories/PeripheralCadr.h"

class CExtDev;
class CExtPanel;
struct ExtReadRoutes;

// The handlers of the frames an accessory sends, one per frame type. Each runs on the reading thread under
// the main mutex and works on the accessory object of the port; a frame shorter than what its handler reads
// is ignored (the acknowledgements due before the lookup still go out).
void ExtFrameAckProcessing(CExtPanel& link, uint8_t port, PeripheralCadr frame);
// 0 for a command code outside 0..4 (or a frame too short to carry one), else 1.
int ExtFrameCommandProcessing(CExtPanel& link, uint8_t port, PeripheralCadr frame);
// An ident/state frame: a new type code on the port replaces its accessory. Always 1.
int ExtFrameDeviceProcessing(CExtPanel& link, uint8_t port, PeripheralCadr frame);
void ExtDeviceStateProcessing(CExtPanel& link, uint8_t port, uint8_t code);
void ExtFrameParamProcessing(CExtPanel& link, uint8_t port, PeripheralCadr frame);
void ExtFrameConfigProcessing(CExtPanel& link, uint8_t port, PeripheralCadr frame);
void ExtFrameDataProcessing(CExtPanel& link, uint8_t port, PeripheralCadr frame);

// Creates, registers and initialises the accessory for the type code recorded on the port. A code without a
// row of the detection table creates nothing.
void DetectDevice(CExtPanel& link, uint8_t port);
// The body of CExtPanel::RemoveDevice: the port's accessory leaves the model ("Lost" posted when there was
// one) and the port records no type code. The caller holds deviceMutex.
void RemoveAccessoryOfPort(CExtPanel& link, uint8_t port);

// Fills the read routes' empty entries with the handlers above; entries a test set stay.
void BindAccessoryRoutes(ExtReadRoutes& routes);

// What follows a detection row's console text: the port, the port and the type code, or nothing.
enum class DetectTail : uint8_t { None, Port, PortAndCode };

// One row of the detection table: what a type code announced on a port creates.
struct DetectRow {
    uint8_t code;
    std::unique_ptr<CExtDev> (*make)();
    const char* console;
    DetectTail tail;
    uint16_t kind;        // ExtDevKind
    uint16_t nameText;    // language string of the name
    uint8_t connected;
    bool readsConfig;
    bool readsMethod;
    bool sendsMethod;
    bool sendsConfig;
};
std::span<const DetectRow> DetectTable();
// The row of a type code; null for a code that creates nothing.
const DetectRow* FindDetectRow(uint8_t code);
// The kind of a removed accessory by the port's recorded code; -1 for a code outside the table.
int RemovedKindOfCode(uint8_t code);
