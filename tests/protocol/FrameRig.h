#pragma once

// The collector's rig with a readable one-line form of each entry and a few model helpers, for the tests of
// the notice, status and signal builders.
#include <string>
#include <vector>

#include "CollectRig.h"

namespace frame_rig {

using model_rig::Make;

// "DevName/DevNumber/ParamName/TypeLetter=v1,v2,..." of one entry.
inline std::string Describe(const TextCadr& cadr) {
    std::string text = cadr.DevName + "/" + std::to_string(cadr.DevNumber) + "/" + cadr.ParamName + "/" +
                       cadr.TypeLetter + "=";
    for (uint32_t i = 0; i < cadr.ValuesCount; ++i) {
        text += (i == 0 ? "" : ",") + cadr.Values[i];
    }
    return text;
}

class FrameTest : public collect_rig::CollectRig {
protected:
    // Adds channels of start numbers 0, 1, ...; elements added afterwards join the first one.
    void AddChannels(int count) {
        for (int i = 0; i < count; ++i) {
            CChannel channel(&running.clock);
            channel.SetType(TYPE_CHAN);
            channel.SetStartNumber(static_cast<uint8_t>(i));
            chrom.AddChannel(channel);
        }
    }
    // Takes the element out of every channel.
    void Detach(const CElement& element) {
        for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
            chrom.GetChannel(i).RemoveElement(const_cast<CElement*>(&element));
        }
    }
    // The entries in their one-line form; the table is emptied.
    std::vector<std::string> TakeEntries() {
        std::vector<std::string> out;
        for (uint16_t i = 0; i < table.CadrCount(); ++i) {
            out.push_back(Describe(table.Cadr(i)));
        }
        ClearTextCadr(table);
        return out;
    }
};

}  // namespace frame_rig
