// The handler of the entries a PC sends: each becomes a parameter write or an instrument command.
#pragma once

#include <cstdint>
#include <string_view>

#include "protocol/CompTextRecord.h"

class CPanel;
class NameDictionary;
class ParamDictionary;

// Applies the entries a PC sends: the device name and number become a parameter address (boards and the
// instrument by fixed names, elements through the device-name dictionary, "GCA"/"GCB"/"GCC" and "THR" in front
// of the parameter name redirect to the element's gas channel or thermostat), and the parameter's class
// decides what happens: method and configuration values are written, commands run once per value, a data
// entry's first value is a file part for the receive buffer. Nothing is sent back from here; the PC sees the
// effect in the change notices and later frames.
//
// Bound to the panel and the dictionaries, and called like a CompRecordHandler, once per entry with the PC
// connection number 1-3 the frame came from, on the link's reading thread while it holds mainMutex:
//     ParseCompDataFrame(body, connection, CompProtocolHandler(panel, names, params));
class CompProtocolHandler {
public:
    // Values applied of one entry at most: the sub-index of a write is 8 bits wide, so a 257th value would
    // land on sub-index 0 again.
    static constexpr uint32_t kMaxAppliedValues = 256;

    CompProtocolHandler(CPanel& panel, const NameDictionary& names, const ParamDictionary& params)
        : panel(panel), names(names), params(params) {}

    // An entry with a connection number outside 1-3 is dropped: it would act with the unit's own rights.
    void operator()(const CompTextRecord& record, uint16_t connection) const;

    // Whether the device name is one of the fixed names of the boards and the instrument, which are
    // addressed whatever the model holds; any other name must name an element of the model.
    static bool IsFixedDeviceName(std::string_view name);

private:
    CPanel& panel;
    const NameDictionary& names;
    const ParamDictionary& params;
};
