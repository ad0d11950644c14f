// The small frames the link sends on its own steps, outside the change notices.
#pragma once

#include <cstdint>

#include "protocol/TextCadr.h"

class CChromatograph;
class CPanel;

// The small frames the link object sends on its own steps. Each appends its entries, in wire order, to a
// table the link has emptied, and leaves a full table to the adders. `connection` is the PC connection number
// 1-3 the frame is for, handed to parameter access.

// Discovery answer: serial number, addresses, firmware version and the TCP clients' addresses.
void CollectInfoCadr(CPanel& panel, TextCadrTable& table, CChromatograph& chromatograph);
// First frame of the full upload: versions, the lost-element notice, the boards and the clients' addresses.
void CollectIdentCadr(CPanel& panel, TextCadrTable& table, uint16_t connection);
// "Ack" for an uploaded file part.
void CollectAckCadr(TextCadrTable& table);
// Stage and stage time of each channel, every send cycle.
void CollectChannelStageCadr(CPanel& panel, TextCadrTable& table, uint16_t connection);

// Errors that stand when a PC connects: power boards' door, oven lock-out and fan, injectors without column
// dimensions, detectors without the thermostat they need.
void CollectErrorsCadr(CPanel& panel, TextCadrTable& table);
// "CF", the last frame of the full upload.
void CollectConfigEndCadr(TextCadrTable& table);

// Progress of programming a board or the flash ("SPP"), and of loading an accessory ("EPW", "SPP" once the
// loading is past its transfer states).
void CollectSppCadr(CPanel& panel, TextCadrTable& table, uint16_t connection);
void CollectEpwCadr(CPanel& panel, TextCadrTable& table, uint16_t connection);
