// Starts and series of a channel driven by its accessory's commands.
#include <algorithm>

#include "control/PeriferyStart.h"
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

void NotifyChannel(CPanel& panel, CChannel& channel, uint32_t code) {
    panel.NotifyChanged(0, channel.GetUniqueNumber(), code, 0, 0, 0);
}

// A start request for a channel with a device starts a series run by the device.
void AnswerSeriesRequest(CPanel& panel, CChannel& channel, uint8_t& request) {
    const uint8_t shown = channel.GetDisplayStage();
    if (!channel.HasConnectedExtDev() || shown == STAGE_WAIT_START || request != 1) {
        return;
    }
    if (channel.GetSeries() == 0) {
        if (shown == STAGE_READY) {
            channel.SetSeries(1);
            NotifyChannel(panel, channel, kStartedSeries);
            request = 0;
        }
        if (shown == STAGE_PREPARATION) {
            request = 0;
        }
    } else if (shown != STAGE_ANALYSIS) {
        // During a series the request only stops an analysis.
        request = 0;
    }
}

// The device's start: a channel that is not ready is told of a start too early; one not in analysis starts
// by the device's port. A shared sampler's start also ends its series.
void StartByDevice(CPanel& panel, CChannel& channel, CExtDev& device, bool shared, uint8_t& request) {
    platform::Con().Print("PeriferyStartProcessing EXT_COMMAND_START \n");
    if (channel.GetStage() != STAGE_READY) {
        NotifyChannel(panel, channel, kFakeStart);
    }
    if (channel.GetStage() != STAGE_ANALYSIS) {
        request = 1;
        channel.SetStartSource(device.GetPortNumber());
        if (shared) {
            device.ClearExtCommand();
            device.SetSeriesState(0);
            channel.SetSeries(0);
        } else {
            CExtSignals* signals = panel.GetExtSignals();
            const uint32_t stamp = signals != nullptr ? signals->GetStartTime(device.GetPortNumber()) : 0;
            platform::Con().Printf("PERIFERY START %u\n", stamp);
        }
    }
    device.ClearExtCommand();
}

// The device's own commands: start, stop of an analysis, end of its series, and readiness asked before a
// start. A shared sampler's commands are for the channel its parameter names.
void RunDeviceCommands(CPanel& panel, CChannel& channel, CExtDev& device, uint8_t& request) {
    const auto param = static_cast<uint8_t>(device.GetCommandParam());
    if (device.GetExtCommand() == EXT_COMMAND_START) {
        platform::Con().Printf("PeriferyStartProcessing %u %u\n", param, channel.GetStartNumber());
    }
    const bool shared = device.GetSubType() == kSharedSamplerSubType;
    if (shared && param != channel.GetStartNumber()) {
        return;
    }
    if (device.GetExtCommand() == EXT_COMMAND_START) {
        StartByDevice(panel, channel, device, shared, request);
    }
    if (device.GetExtCommand() == EXT_COMMAND_STOP) {
        if (channel.GetStage() == STAGE_ANALYSIS) {
            request = 1;
        }
        device.ClearExtCommand();
    }
    if (device.GetExtCommand() == EXT_COMMAND_END) {
        platform::Con().Print("PERIFERY END \n");
        channel.SetSeries(0);
        NotifyChannel(panel, channel, kSeriesFinished);
        device.ClearExtCommand();
    }
    if (device.GetExtCommand() == EXT_COMMAND_PRESTART) {
        channel.SetExtReadyRequest(1);
    }
}

}  // namespace

void PeriferyStartProcessing(CPanel& panel, CChromatograph& chromatograph,
                             std::array<uint8_t, CPanel::kChannelRequestCount>& startRequest) {
    const uint16_t count = std::min<uint16_t>(chromatograph.GetChannelsCount(), CPanel::kChannelRequestCount);
    for (uint16_t i = 0; i < count; ++i) {
        AnswerSeriesRequest(panel, chromatograph.GetChannel(i), startRequest[i]);
    }
    for (uint16_t i = 0; i < count; ++i) {
        CChannel& channel = chromatograph.GetChannel(i);
        if (CExtDev* device = channel.GetConnectedExtDev()) {
            RunDeviceCommands(panel, channel, *device, startRequest[i]);
        }
    }
}
