// The panel's view of the model: the channel count, a new channel, and the copies between method slots.
#include <cstdio>

#include "control/NewChannel.h"
#include "instrument/Panel.h"
#include "model/LangStrings.h"
#include "accessories/ExtDev.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "regulation/Detector.h"
#include "regulation/SingleTherm.h"
#include "services/NameDictionary.h"
#include "ui/MenuTree.h"
#include "model/LangStringNumbers.h"

namespace {

// Language string of a channel's name.
// Single thermostats of this subtype and external devices of this kind serve every channel.
constexpr uint16_t kSharedSingleThermSubType = 1;
constexpr uint16_t kSharedExtDevKind = EXT_DEV_ASD;

uint32_t Uid(const CElement& element) { return element.GetUniqueNumber(); }

// Puts an element that already serves some channel into the channel too.
void ShareWithChannel(CChromatograph& chrom, CElement& element, CChannel& channel) {
    if (chrom.GetElementStartNumber(Uid(element)) != chrom.GetNoChannelNumber() && !channel.HasElement(Uid(element))) {
        channel.AddElement(&element);
    }
}

template <typename Kind>
void MoveKind(CChannel& from, CChannel& to, uint16_t count, Kind* (CChannel::*get)(uint16_t)) {
    for (uint16_t i = 0; i < count; ++i) {
        CElement& element = *(from.*get)(i);
        if (!to.HasElement(Uid(element))) {
            to.AddElement(&element);
        }
    }
}

// The members a channel that goes away hands to the first channel; its injectors stay behind.
void MoveToFirstChannel(CChannel& last, CChannel& first) {
    MoveKind(last, first, last.GetTapsCount(), &CChannel::GetTap);
    MoveKind(last, first, last.GetClapansCount(), &CChannel::GetClapan);
    MoveKind(last, first, last.GetVaporizersCount(), &CChannel::GetVaporizer);
    MoveKind(last, first, last.GetDetectorsCount(), &CChannel::GetDetector);
    MoveKind(last, first, last.GetSingleThermsCount(), &CChannel::GetSingleTherm);
    MoveKind(last, first, last.GetExtDevsCount(), &CChannel::GetExtDev);
}

}  // namespace

void CPanel::SetChannelCount(uint8_t count) {
    const uint16_t wanted = count == 0 ? 1 : count;
    const uint16_t before = chrom->GetChannelsCount();
    while (chrom->GetChannelsCount() < wanted) {
        AddChannel(globalTime, *chrom, static_cast<uint8_t>(chrom->GetChannelsCount()));
        CChannel& added = chrom->GetChannel(static_cast<uint16_t>(chrom->GetChannelsCount() - 1));
        for (uint16_t i = 0; i < chrom->GetSingleThermsCount(); ++i) {
            CSingleTherm* single = chrom->GetSingleTherm(i);
            if (single->GetSubType() == kSharedSingleThermSubType) {
                ShareWithChannel(*chrom, *single, added);
            }
        }
        for (uint16_t i = 0; i < chrom->GetExtDevsCount(); ++i) {
            CExtDev* device = chrom->GetExtDev(i);
            if (device != nullptr && device->GetSubType() == kSharedExtDevKind) {
                ShareWithChannel(*chrom, *device, added);
            }
        }
    }
    while (chrom->GetChannelsCount() > wanted) {
        MoveToFirstChannel(chrom->GetChannel(static_cast<uint16_t>(chrom->GetChannelsCount() - 1)),
                           chrom->GetChannel(0));
        chrom->RemoveLastChannel();
    }
    // The keyboard's pass rebuilds the channel rows and the method menus: a PC's write here must not free a
    // node the keys stand on.
    if (menu != nullptr && chrom->GetChannelsCount() != before) {
        menu->Raise(MENU_CHANGE_CHANNELS);
    }
}

void AddChannel(ClockThread* clock, CChromatograph& chromatograph, uint8_t index) {
    CChannel channel(clock);
    char name[128];
    std::snprintf(name, sizeof name, "%s %d", GetLangString(kLangChannel, 0).c_str(), index + 1);
    channel.SetName(name);
    channel.SetStartNumber(index);
    channel.SetType(TYPE_CHAN);
    channel.SetStage(STAGE_OFF);
    chromatograph.AddChannel(channel);
}

void CPanel::CopyMethodToNewSlot() {
    for (uint16_t i = 0; i < chrom->GetChannelsCount(); ++i) {
        chrom->GetChannel(i).CopyMethod(METHOD_SLOT_NEW, METHOD_SLOT_WORK);
    }
}

void CPanel::CopyMethodToCurrSlot() {
    for (uint16_t i = 0; i < chrom->GetChannelsCount(); ++i) {
        chrom->GetChannel(i).CopyMethod(METHOD_SLOT_CURR, METHOD_SLOT_WORK);
    }
}
