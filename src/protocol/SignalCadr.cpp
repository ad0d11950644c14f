// The detectors' sample streams per PC: raw and filtered samples, the analysis start mark, within a budget.
#include "protocol/SignalCadr.h"

#include <bit>
#include <cstdio>

#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Tap.h"
#include "platform/Console.h"
#include "protocol/CadrCollect.h"
#include "protocol/KeyStrings.h"
#include "protocol/TextCadr.h"
#include "regulation/Detector.h"
#include "services/NameDictionary.h"

namespace {

// What one detector streams under one device name and number in this call.
struct SignalTarget {
    const std::string& devName;
    int32_t devNumber;
};

// A tap that switches at the very start of the analysis: the channel's start time then comes from the moment
// the taps were sent.
bool StartsAnalysis(const CTap& tap) {
    if (tap.GetVirtualType() != TAP_BOARD || tap.GetSwitchingsCount(0) == 0) {
        return false;
    }
    const Switching& first = tap.GetSwitching(0, 0);
    return first.IsEnabled() == 1 && first.GetTime().Get() == 0;
}

// Marks the start of the channel's analysis in the detector's raw queue of the connection, once per analysis.
void MarkAnalysisStart(CChromatograph& chrom, CDetector& detector, uint8_t connection) {
    CChannel* channel = chrom.GetChannelByElement(detector.CElement::GetUniqueNumber());
    if (channel == nullptr) {
        return;
    }
    if (channel->GetStage() != STAGE_ANALYSIS) {
        detector.SetPrevStage(connection, 1);
        return;
    }
    if (detector.GetPrevStage(connection) == STAGE_ANALYSIS) {
        return;
    }
    platform::Con().Print("tempChannel->GetStage() != tempDetector->GetPrevStage(t_CompNum)\n");
    const bool tapStart = channel->IsTapStartTime() == 1;
    const uint32_t startTime = tapStart ? channel->GetTapStartTime() : channel->GetStartTime();
    // Only the channel's own taps decide: another channel's start tap says nothing about this analysis.
    for (uint16_t j = 0; j < channel->GetTapsCount(); ++j) {
        const CTap* tap = channel->GetTap(j);
        if (tap != nullptr && StartsAnalysis(*tap) && !tapStart) {
            return;  // the taps have not been sent yet, so the start time is not known
        }
    }
    if (detector.TimeCheat(connection, startTime)) {
        detector.SetPrevStage(connection, STAGE_ANALYSIS);
    }
}

std::string Decimal(int64_t value) {
    char text[24];
    std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
    return text;
}

// One stream's samples: "S" in place, then "M" when the mark changed. `more` tells whether a sample may be
// taken, `pop` takes it. The change byte is cleared only when its "M" entry went in, so a full table holds
// the samples back until the mark change can be told.
template <typename More, typename Pop, typename MarkChange, typename ClearMark>
void SendSamples(TextCadrTable& table, const SignalTarget& target, uint16_t& budget, More more, Pop pop,
                 MarkChange markChange, ClearMark clearMark) {
    if (TextCadrHasRoom(table)) {
        TextCadr& cadr = NextTextCadr(table);
        NameTextCadr(cadr, target.devName, target.devNumber, KeyStrings::kSignalSamples,
                     KeyStrings::kHexWordTypeLetter);
        while (budget < kSignalSampleBudget && more() && markChange() == 0) {
            AddTextCadrValue(cadr, FormatFloatBits(pop()));
            ++budget;
        }
        IncTextCadrCount(table);
    }
    const uint8_t mark = markChange();
    if (mark != 0 && AddIntEntry(table, target.devName, KeyStrings::kM, target.devNumber, Decimal(mark - 1))) {
        clearMark();
    }
}

void AddPointCounter(TextCadrTable& table, const CDetector& detector, const SignalTarget& target) {
    AddIntEntry(table, target.devName, KeyStrings::kSignalPoints, target.devNumber,
                Decimal(static_cast<int32_t>(detector.GetPointCounter())));
}

void SendRawStream(TextCadrTable& table, CDetector& detector, uint8_t connection, const SignalTarget& target,
                   uint16_t& budget) {
    const uint16_t window = detector.GetTimeCheatWindow();
    // The newest window's worth stays queued: TimeCheat still has to look at those samples.
    if (detector.GetRawSampleCount(connection) <= window) {
        return;
    }
    AddPointCounter(table, detector, target);
    SendSamples(
        table, target, budget, [&] { return detector.GetRawSampleCount(connection) > window; },
        [&] { return detector.PopRawSample(connection); }, [&] { return detector.GetRawFlagChange(connection); },
        [&] { detector.ClearRawFlagChange(connection); });
}

void SendFilteredStream(CPanel& panel, TextCadrTable& table, CDetector& detector, uint8_t connection,
                        const SignalTarget& target, uint16_t& budget) {
    if (detector.GetFilteredSampleCount(connection) == 0) {
        return;
    }
    constexpr uint32_t kFrequencyParam = 135;
    AddElementParam(panel, table, target.devName, target.devNumber, METHOD_SLOT_WORK,
                    detector.CElement::GetUniqueNumber(), kFrequencyParam, connection, 1);
    AddPointCounter(table, detector, target);
    SendSamples(
        table, target, budget, [&] { return detector.GetFilteredSampleCount(connection) > 0; },
        [&] { return detector.PopFilteredSample(connection); },
        [&] { return detector.GetFilteredFlagChange(connection); },
        [&] { detector.ClearFilteredFlagChange(connection); });
}

}  // namespace

std::string FormatFloatBits(float value) {
    char text[12];
    std::snprintf(text, sizeof(text), "%8.8x", static_cast<unsigned>(std::bit_cast<uint32_t>(value)));
    return text;
}

void CollectSignalCadr(CPanel& panel, TextCadrTable& table, uint8_t connection) {
    CChromatograph* chrom = panel.GetChrom();
    if (chrom == nullptr || connection >= kComputerCount) {
        return;
    }
    const NameDictionary& names = table.DevNames();
    for (uint16_t i = 0; i < chrom->GetDetectorsCount(); ++i) {
        CDetector* detector = chrom->GetDetector(i);
        if (detector == nullptr) {
            continue;
        }
        MarkAnalysisStart(*chrom, *detector, connection);
        const std::string devName = GetDevTextName(names, TYPE_DET, detector->GetSubType());
        const auto number = static_cast<uint16_t>(detector->GetCompNumber());
        uint16_t budget = 0;
        SendRawStream(table, *detector, connection, {devName, number}, budget);
        SendFilteredStream(panel, table, *detector, connection, {devName, number + 3}, budget);
    }
}
