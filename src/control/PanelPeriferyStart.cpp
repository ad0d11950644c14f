#include <algorithm>

#include "instrument/Panel.h"
#include "accessories/ExtDev.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "platform/Console.h"
#include "bus/ExtSignals.h"

namespace {

constexpr uint32_t kStartedSeries = 1408;
constexpr uint32_t kSeriesFinished = 1410;
constexpr uint32_t kFakeStart = 1411;

// The sampler kind that is added to every channel and names the channel it starts by its start number.
constexpr uint16_t kSharedSamplerSubType = 6;

}  // namespace

void CPanel::PeriferyStartProcessing(CChromatograph& chromatograph,
                                     std::array<uint8_t, kChannelRequestCount>& startRequest) {
    const uint16_t count = std::min<uint16_t>(chromatograph.GetChannelsCount(), kChannelRequestCount);
    auto notify = [this](CChannel& channel, uint32_t code) {
        NotifyChanged(0, channel.GetUniqueNumber(), code, 0, 0, 0);
    };

    // A start request for a channel with a device starts a series run by the device.
    for (uint16_t i = 0; i < count; ++i) {
        CChannel& channel = chromatograph.GetChannel(i);
        const uint8_t shown = channel.GetDisplayStage();
        if (!channel.HasConnectedExtDev() || shown == STAGE_WAIT_START || startRequest[i] != 1) {
            continue;
        }
        if (channel.GetSeries() == 0) {
            if (shown == STAGE_READY) {
                channel.SetSeries(1);
                notify(channel, kStartedSeries);
                startRequest[i] = 0;
            }
            if (shown == STAGE_PREPARATION) {
                startRequest[i] = 0;
            }
        } else if (shown != STAGE_ANALYSIS) {
            // During a series the request only stops an analysis.
            startRequest[i] = 0;
        }
    }

    // The devices' own commands.
    for (uint16_t i = 0; i < count; ++i) {
        CChannel& channel = chromatograph.GetChannel(i);
        CExtDev* device = channel.GetConnectedExtDev();
        if (device == nullptr) {
            continue;
        }
        const auto param = static_cast<uint8_t>(device->GetCommandParam());
        if (device->GetExtCommand() == EXT_COMMAND_START) {
            platform::Con().Printf("PeriferyStartProcessing %u %u\n", param, channel.GetStartNumber());
        }
        const bool shared = device->GetSubType() == kSharedSamplerSubType;
        if (shared && param != channel.GetStartNumber()) {
            continue;
        }
        if (device->GetExtCommand() == EXT_COMMAND_START) {
            platform::Con().Print("PeriferyStartProcessing EXT_COMMAND_START \n");
            if (channel.GetStage() != STAGE_READY) {
                notify(channel, kFakeStart);
            }
            if (channel.GetStage() != STAGE_ANALYSIS) {
                startRequest[i] = 1;
                channel.SetStartSource(device->GetPortNumber());
                if (shared) {
                    device->ClearExtCommand();
                    device->SetSeriesState(0);
                    channel.SetSeries(0);
                } else {
                    const uint32_t stamp =
                        extSignals != nullptr ? extSignals->GetStartTime(device->GetPortNumber()) : 0;
                    platform::Con().Printf("PERIFERY START %u\n", stamp);
                }
            }
            device->ClearExtCommand();
        }
        if (device->GetExtCommand() == EXT_COMMAND_STOP) {
            if (channel.GetStage() == STAGE_ANALYSIS) {
                startRequest[i] = 1;
            }
            device->ClearExtCommand();
        }
        if (device->GetExtCommand() == EXT_COMMAND_END) {
            platform::Con().Print("PERIFERY END \n");
            channel.SetSeries(0);
            notify(channel, kSeriesFinished);
            device->ClearExtCommand();
        }
        if (device->GetExtCommand() == EXT_COMMAND_PRESTART) {
            channel.SetExtReadyRequest(1);
        }
    }
}
