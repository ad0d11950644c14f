#pragma once

// pc_run_method's dialogue with a unit it is connected to: it takes the upload, loads a method of the unit's
// list into the PC's copy, runs it on the first channel, starts the analysis when the channel waits for it,
// and prints each stage with the time it came and a few detector points; while it waits, every 30 s the stage
// and how far the heated zones are from their set points. It is fed each frame's entries with
// the time they came, and asked at times when nothing came, so the same steps run on the real clock in the
// program and on a stepped clock in the tests.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pcclient/PcClient.h"

namespace pcclient {

struct MethodRunOptions {
    int method = 0;  // the index in the unit's list
    // A short column programme (40 degrees for 6 s, 60 degrees a minute to 50, held 6 s) and a 30 s analysis.
    bool shortRun = false;
    int analysisSeconds = 0;  // 0: until the analysis ends by itself
};

class MethodRun {
public:
    // One line to show, without its line end.
    using Print = std::function<void(const std::string&)>;
    // Sends a request; false when it could not be sent.
    using Send = std::function<bool(const std::vector<Entry>&)>;

    // `connectedAt`: the time the connection was made, in seconds of the caller's clock, as every time below.
    MethodRun(MethodRunOptions options, Print print, Send send, double connectedAt);

    // The entries of one frame that came at `now`.
    void Take(const std::vector<Entry>& entries, double now);
    // What is due at `now` whether or not a frame came.
    void Tick(double now);

    // The run has come to its end, good or bad: ExitStatus() tells which (0 the analysis ended, 1 not).
    bool Finished() const { return finished_; }
    int ExitStatus() const { return exitStatus_; }
    // The caller gives up at `now` after `timeoutSeconds`: says what did not come; the exit status.
    int TimedOut(double now, int timeoutSeconds);
    // The unit closed the connection at `now`: says so; the exit status.
    int Gone(double now);

private:
    void Say(double now, const std::string& text);
    void Finish(double now, const std::string& text, int status);
    void Uploaded(double now);
    void TakeStage(int stage, double now);
    void TakeZone(const Entry& entry);
    std::string Progress() const;

    MethodRunOptions options_;
    Print print_;
    Send send_;
    double connectedAt_ = 0.0;
    bool finished_ = false;
    int exitStatus_ = 1;

    // The upload.
    bool anything_ = false;
    bool silenceSaid_ = false;
    bool uploaded_ = false;
    int channel_ = -1;
    int column_ = -1;
    std::vector<std::string> methods_;  // the names of the unit's list, by index

    // A heated zone as the unit's current values show it: an element's "THRT" (its temperatures, the newest
    // last) and "THRT*" (its set point).
    struct Zone {
        std::string name;  // the element's, "O1"
        std::optional<double> now;
        std::optional<double> setPoint;
    };

    // The run.
    int stage_ = -1;
    bool analysed_ = false;
    double analysisStart_ = 0.0;
    size_t points_ = 0;
    std::string shown_;
    std::vector<Zone> zones_;
    double nextProgress_ = 0.0;  // when the stage and the zones are shown next, once the method runs
};

}  // namespace pcclient
