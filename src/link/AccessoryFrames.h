// The payloads of the frames the instrument sends to accessories: methods, channel states, configurations.
#pragma once

#include <cstdint>

#include "accessories/PeripheralCadr.h"

class CChannel;
class CChromatograph;
class CExtDev;

// Payloads of the frames the instrument sends to accessories: methods, channel states and configurations.
// Each builder fills `Length` and `Data` of the record (the frame type first) and answers whether there is a
// frame to send at all.

// The method frame (type 3) of the accessory's working method, laid out for its kind.
bool BuildMethodPayload(CChromatograph& chrom, CExtDev& device, PeripheralCadr& cadr);

// The code an accessory is told for a channel stage as the panel shows it.
uint8_t ChannelStateCode(uint8_t stage);

// The channel-state frame (type 1) of the accessory. For the conditioner `columnT` gets the column
// temperature it carries.
bool BuildChannelStateFrame(CChromatograph& chrom, CExtDev& device, PeripheralCadr& cadr, int32_t& columnT);

// The configuration frame of a BON accessory (type 3, its limits) or of a hydrogen sensor (type 5).
bool BuildConfigPayload(CChromatograph& chrom, CExtDev& device, PeripheralCadr& cadr);
