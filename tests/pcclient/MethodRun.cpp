#include "MethodRun.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

namespace pcclient {

namespace {

constexpr int kStageAnalysis = 9;
constexpr int kStageBlowing = 6;
constexpr int kStageWaitStart = 2;
constexpr int kStageReady = 4;
constexpr size_t kPointsShown = 5;
// A connection that brings nothing for this long waits in the unit's queue: another PC holds its slots.
constexpr double kSilentSeconds = 5.0;
// The minutes of preparation show now and then that the unit works.
constexpr double kProgressSeconds = 30.0;

const char* StageName(int stage) {
    static const std::map<int, const char*> names = {
        {0, "off"},      {1, "preparation"}, {2, "waiting for start"}, {3, "burning"}, {4, "ready"},
        {6, "blowing"},  {7, "economy"},     {8, "cooling"},           {9, "analysis"},
    };
    const auto found = names.find(stage);
    return found != names.end() ? found->second : "?";
}

// A sample of an "S" entry: its 4 bytes, most significant first, are a float's bit pattern.
float SampleValue(const std::string& bytes) {
    uint32_t bits = 0;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i) {
        bits = (bits << 8) | static_cast<uint8_t>(bytes[i]);
    }
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    char text[512];
    va_list values;
    va_start(values, format);
    std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    return text;
}

}  // namespace

MethodRun::MethodRun(MethodRunOptions options, Print print, Send send, double connectedAt)
    : options_(options), print_(std::move(print)), send_(std::move(send)), connectedAt_(connectedAt) {}

void MethodRun::Say(double now, const std::string& text) { print_(Format("%7.1f s  ", now) + text); }

void MethodRun::Finish(double now, const std::string& text, int status) {
    Say(now, text);
    finished_ = true;
    exitStatus_ = status;
}

void MethodRun::Take(const std::vector<Entry>& entries, double now) {
    if (finished_) {
        return;
    }
    anything_ = true;
    if (!uploaded_) {
        // The upload ends with the end-of-configuration marker; the channel and column numbers come with it.
        for (const Entry& e : entries) {
            if (e.device == "H" && channel_ < 0) {
                channel_ = e.number;
            } else if (e.device == "O" && column_ < 0) {
                column_ = e.number;
            } else if (e.device == "N" && e.param == "LM#") {
                methods_ = e.values;
            } else if (e.device == "N" && e.param == "CF") {
                uploaded_ = true;
            }
        }
        if (uploaded_) {
            Uploaded(now);
        }
        return;
    }
    for (const Entry& e : entries) {
        if (finished_) {
            return;
        }
        if (e.param == "THRT" || e.param == "THRT*") {
            TakeZone(e);
        } else if (e.device == "H" && e.number == channel_ && e.param == "Stage" && !e.values.empty()) {
            TakeStage(std::atoi(e.values[0].c_str()), now);
        } else if (stage_ == kStageAnalysis && e.param == "S" && e.type == 'F') {
            for (const std::string& sample : e.values) {
                if (points_ < kPointsShown) {
                    shown_ += Format("%s %s%d %g", points_ == 0 ? ":" : ",", e.device.c_str(), e.number,
                                     static_cast<double>(SampleValue(sample)));
                }
                ++points_;
            }
        }
    }
}

void MethodRun::Uploaded(double now) {
    if (channel_ < 0) {
        Finish(now, "the upload names no channel", 1);
        return;
    }
    Say(now, Format("upload received (channel H%d)", channel_));
    // An index past the unit's list loads nothing: what ran would not be the method asked for.
    if (options_.method < 0 || static_cast<size_t>(options_.method) >= methods_.size()) {
        std::string listed = methods_.empty() ? "none" : std::to_string(methods_.size()) + ":";
        for (size_t i = 0; i < methods_.size(); ++i) {
            listed += Format("%s %zu %s", i == 0 ? "" : ",", i, methods_[i].c_str());
        }
        Finish(now, Format("the unit lists no method %d (it lists %s)", options_.method, listed.c_str()), 1);
        return;
    }
    std::vector<Entry> request = {{"N", 0, "LM", 'i', {std::to_string(options_.method)}}};
    if (options_.shortRun && column_ >= 0) {
        request.push_back({"O", column_, "THRIsoTherm~", 'f', {"40.0", "0.1", "60.0", "50.0", "0.1", "0.0"}});
        request.push_back({"O", column_, "THRCountIsoTherm~", 'i', {"2"}});
        request.push_back({"H", channel_, "AnalysisTime~", 'f', {"0.5"}});
    }
    request.push_back({"H", channel_, "RunMethod~", 'i', {"0"}});
    if (!send_(request)) {
        Finish(now, "the request was not sent", 1);
        return;
    }
    Say(now, Format("method %d loaded and run%s", options_.method, options_.shortRun ? " (short programme)" : ""));
    nextProgress_ = now + kProgressSeconds;
}

void MethodRun::TakeZone(const Entry& entry) {
    const std::string name = entry.device + std::to_string(entry.number);
    auto zone = std::find_if(zones_.begin(), zones_.end(), [&name](const Zone& z) { return z.name == name; });
    if (zone == zones_.end()) {
        zone = zones_.insert(zones_.end(), Zone{name, std::nullopt, std::nullopt});
    }
    if (entry.values.empty()) {
        return;
    }
    if (const std::optional<double> value = RealValue(entry, entry.values.size() - 1)) {
        (entry.param == "THRT" ? zone->now : zone->setPoint) = *value;
    }
}

// "stage 1 (preparation); zones now/set: O1 38.2/50.0 (-11.8), FID1 ...". A zone set to 0 is left out: the
// method does not heat it (an unused inlet), and its distance from 0 would only hide the zones that count.
std::string MethodRun::Progress() const {
    std::string text = stage_ < 0 ? std::string("no stage yet") : Format("stage %d (%s)", stage_, StageName(stage_));
    std::string shown;
    for (const Zone& zone : zones_) {
        if (zone.now && zone.setPoint && *zone.setPoint != 0.0) {
            // A zone on its set point reads "+0.0", never "-0.0".
            const double off = std::fabs(*zone.now - *zone.setPoint) < 0.05 ? 0.0 : *zone.now - *zone.setPoint;
            shown += Format("%s %s %.1f/%.1f (%+.1f)", shown.empty() ? "" : ",", zone.name.c_str(), *zone.now,
                            *zone.setPoint, off);
        }
    }
    return text + (shown.empty() ? "; no zone temperatures yet" : "; zones now/set:" + shown);
}

// The stage shown is the channel's: after an analysis the unit shows "blowing" while its programmes run on
// (and while it blows, when the method asks for it), then the channel is back in preparation. That is the
// analysis's own end: nothing needs stopping.
void MethodRun::TakeStage(int stage, double now) {
    if (stage == stage_) {
        return;
    }
    if (stage_ == kStageAnalysis) {
        Say(now, Format("analysis ended after %.1f s, %zu detector points%s", now - analysisStart_, points_,
                        shown_.c_str()));
    }
    stage_ = stage;
    Say(now, Format("stage %d (%s)", stage_, StageName(stage_)));
    if (analysed_) {
        if (stage_ != kStageBlowing && stage_ != kStageAnalysis) {
            Finish(now, "done", 0);
        }
    } else if (stage_ == kStageWaitStart || stage_ == kStageReady) {
        send_({{"H", channel_, "Start~", 'i', {"0"}}});
        Say(now, "start sent");
    } else if (stage_ == kStageAnalysis) {
        analysed_ = true;
        analysisStart_ = now;
    }
}

void MethodRun::Tick(double now) {
    if (finished_) {
        return;
    }
    if (!anything_ && !silenceSaid_ && now - connectedAt_ >= kSilentSeconds) {
        Say(now, "the unit sends nothing yet: another PC may hold its slot (it serves one PC at a time, or two as "
                 "set); waiting");
        silenceSaid_ = true;
    }
    if (nextProgress_ > 0.0 && now >= nextProgress_) {
        Say(now, Progress());
        // On the half-minutes from the run on; a caller that was held up goes on from now.
        nextProgress_ += kProgressSeconds;
        if (nextProgress_ <= now) {
            nextProgress_ = now + kProgressSeconds;
        }
    }
    if (stage_ == kStageAnalysis && options_.analysisSeconds > 0 && now - analysisStart_ >= options_.analysisSeconds) {
        send_({{"H", channel_, "Stop~", 'i', {"0"}}});
        Say(now, Format("stop sent after %d s of analysis, %zu detector points%s", options_.analysisSeconds, points_,
                        shown_.c_str()));
        Finish(now, "done", 0);
    }
}

int MethodRun::TimedOut(double now, int timeoutSeconds) {
    if (!finished_) {
        if (!uploaded_) {
            Finish(now, Format("no upload from the unit within %d s", timeoutSeconds), 1);
        } else if (!analysed_) {
            Finish(now, Format("no analysis within %d s", timeoutSeconds), 1);
        } else {
            Finish(now, Format("the analysis did not end within %d s", timeoutSeconds), 1);
        }
    }
    return exitStatus_;
}

int MethodRun::Gone(double now) {
    if (!finished_) {
        Finish(now, "the unit closed the connection", 1);
    }
    return exitStatus_;
}

}  // namespace pcclient
