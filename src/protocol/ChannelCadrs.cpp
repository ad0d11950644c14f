// The configuration and method frames of an analysis channel, as tables of rows.
#include "model/Channel.h"
#include "protocol/ElementCadr.h"
#include "protocol/ElementCadrs.h"

namespace {

// A channel's rows depend on nothing but the channel.
struct ChannelCadrFacts {};

constexpr ElementCadrRow<ChannelCadrFacts> kChannelConfigCadrRows[] = {
    {.name = "Economy=", .paramId = 213},
    {.name = "PassportPermit=", .paramId = 215},
};

constexpr ElementCadrRow<ChannelCadrFacts> kChannelMethodCadrRows[] = {
    {.name = "AnalysisTime~", .paramId = 203},
    {.name = "WaitingTime~", .paramId = 204},
    {.name = "BlowingTime~", .paramId = 89},
    {.name = "Blowing~", .paramId = 210},
    {.name = "EquilibrTime~", .paramId = 214, .workingValues = true},
};

}  // namespace

// Channel frames carry no header: the PC knows them by their place right after the identification frame.
uint16_t CollectChannelConfigCadr(CPanel& panel, TextCadrTable& table, CChannel& channel, uint16_t connection) {
    ElementCadr frame(panel, table, channel, connection, 0);
    AddElementCadrRows(frame, kChannelConfigCadrRows, ChannelCadrFacts{});
    return frame.Count();
}

uint16_t CollectChannelMethodCadr(CPanel& panel, TextCadrTable& table, CChannel& channel, uint16_t connection,
                                  uint16_t methodSlot) {
    ElementCadr frame(panel, table, channel, connection, methodSlot);
    AddElementCadrRows(frame, kChannelMethodCadrRows, ChannelCadrFacts{});
    return frame.Count();
}
