// The lists frame: method names to load or delete and virtual devices to remove.
#include <string>

#include "services/MethodIndex.h"
#include "instrument/Panel.h"
#include "protocol/CadrCollect.h"
#include "protocol/InstrumentCadrs.h"
#include "services/NameDictionary.h"

namespace {

constexpr uint32_t kParamLoadMethods = 32;     // "LM#"
constexpr uint32_t kParamDeleteMethods = 33;   // "DM#"
constexpr uint32_t kParamVirtualDevices = 35;  // "RD#"

}  // namespace

uint32_t MethodFilesCount(const CPanel& panel) { return static_cast<uint32_t>(panel.GetMethodIndex().Count()); }

void CollectListsCadr(CPanel& panel, TextCadrTable& table, uint16_t connection) {
    const std::string devName = GetDevTextName(table.DevNames(), TYPE_NULL, 0);
    const uint32_t methods = MethodFilesCount(panel);
    if (methods != 0) {
        AddElementParam(panel, table, devName, 1, TYPE_NULL, 0, kParamLoadMethods, connection, methods);
        AddElementParam(panel, table, devName, 1, TYPE_NULL, 0, kParamDeleteMethods, connection, methods);
    }
    // Sent even empty, so a PC clears a list whose last virtual device is gone.
    AddElementParam(panel, table, devName, 1, TYPE_NULL, 0, kParamVirtualDevices, connection,
                    panel.GetVirtualDevCount());
}
