// The shared shape of an element's frame: header, parameters by address and fixed entries.
#include "protocol/ElementCadr.h"

#include <algorithm>

#include "instrument/Panel.h"
#include "model/Element.h"
#include "model/Switcher.h"
#include "protocol/CadrCollect.h"

// The frame keeps references to the panel, table and element, so all three must outlive it. The
// device name is looked up once, from the table's name dictionary, and each entry the frame adds
// reuses it with the element's component number.
ElementCadr::ElementCadr(CPanel& panel, TextCadrTable& table, CElement& element, uint16_t connection,
                         uint32_t addrClass)
    : panel_(panel),
      table_(table),
      element_(element),
      devName_(GetElementTextName(table.DevNames(), element)),
      devNumber_(element.GetCompNumber()),
      connection_(connection),
      addrClass_(addrClass) {}

// The header goes in as an ordinary fixed entry, so it counts 1 like any other.
void ElementCadr::Header(std::string_view name) { Fixed(name, ElementCadrKeys::kHeaderValue); }

void ElementCadr::Param(uint32_t paramId, uint32_t count) { ParamAt(addrClass_, paramId, count); }

void ElementCadr::ParamAt(uint32_t addrClass, uint32_t paramId, uint32_t count) {
    // The element's own unique number is the address, so only the class varies between Param and
    // ParamAt.
    LinkedParam(addrClass, element_.GetUniqueNumber(), paramId, count);
}

void ElementCadr::LinkedParam(uint32_t addrClass, uint32_t addrNumber, uint32_t paramId, uint32_t count) {
    AddElementParam(panel_, table_, devName_, devNumber_, addrClass, addrNumber, paramId, connection_, count);
    // Counts 1 however many values `count` asked for and whether or not the adder found room.
    // Asking 5 values still adds 1.
    ++count_;
}

void ElementCadr::Fixed(std::string_view name, std::string_view value) {
    AddIntEntry(table_, devName_, name, devNumber_, value);
    ++count_;
}

uint32_t SwitchValueCount(const CSwitcher& switcher, uint16_t connection, uint32_t valuesPerSwitching) {
    // A connection number beyond the programmes reads as an empty programme rather than another slot's.
    const uint32_t switchings =
        connection < kMethodSlotCount ? switcher.GetSwitchingsCount(static_cast<uint8_t>(connection)) : 0;
    // With 4 switchings and a valve that sends three, the count is 12. With 0 switchings, or a
    // connection at or past kMethodSlotCount, the count is 1.
    return std::max<uint32_t>(switchings * valuesPerSwitching, 1);
}
