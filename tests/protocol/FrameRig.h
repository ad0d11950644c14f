#pragma once

// A panel with the registered vocabulary over a small model, a frame table and a readable form of its
// entries, for the tests of the frame builders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/Panel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "platform/sim/CaptureConsole.h"
#include "protocol/DevTextNames.h"
#include "protocol/ParamDescriptors.h"
#include "protocol/TextCadr.h"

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

inline std::vector<std::string> Entries(const TextCadrTable& table) {
    std::vector<std::string> out;
    for (uint16_t i = 0; i < table.CadrCount(); ++i) {
        out.push_back(Describe(table.Cadr(i)));
    }
    return out;
}

// Fills the table up to `count` entries with fillers.
inline void FillTo(TextCadrTable& table, uint16_t count) {
    while (table.CadrCount() < count) {
        NextTextCadr(table).DevName = "X";
        IncTextCadrCount(table);
    }
}

class FrameTest : public ::testing::Test {
protected:
    FrameTest() {
        RegisterDevTextNames(*panel.GetNameDictionary());
        RegisterParamDescriptors(*panel.GetParamDictionary());
        panel.SetChrom(&chrom);
        panel.SetGlobalTime(&rig.clock);
    }

    // Adds channels of start numbers 0, 1, ...; elements added afterwards join the first one.
    void AddChannels(int count) {
        for (int i = 0; i < count; ++i) {
            CChannel channel(&rig.clock);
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
    std::vector<std::string> TakeEntries() {
        std::vector<std::string> out = Entries(table);
        ClearTextCadr(table);
        return out;
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig{1000};
    CChromatograph chrom;
    CPanel panel;
    TextCadrTable table;
};

}  // namespace frame_rig
