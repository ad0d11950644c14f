// The keyboard thread: every 100 ms, under i_mainMutex, the Start keys and external start inputs, the
// instrument's sounds, the LEDs and one key.
#include <unistd.h>

#include <mutex>

#include "bus/ExtSignals.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "platform/Console.h"
#include "platform/Mutex.h"
#include "services/Log.h"
#include "ui/I2CPanel.h"
#include "ui/KeyBoard.h"
#include "ui/LedDriver.h"
#include "ui/MenuRebuild.h"

namespace {

constexpr uint64_t kKeyBoardPeriodMicros = 100000;
constexpr int kKeyBoardPriority = 1;
constexpr uint8_t kKeyBoardThreadMark = 10;
// One second of passes between two accepted presses of the same input.
constexpr uint16_t kStartHoldOff = 10;
// Ten seconds of passes for the reset gesture.
constexpr uint16_t kResetGesturePasses = 100;
constexpr uint8_t kStageWaiting = 2;
constexpr uint8_t kStageReady = 4;

struct StartInput {
    uint8_t line;
    const char* text;
    uint8_t startSource;
};
// Bit n of the input word: the panel Start key, external start 1, external start 2.
constexpr StartInput kStartInputs[KeyPassState::kInputs] = {
    {0, "KeyBoardProc: Pressing Start 1 Panel\n", 5},
    {0, "KeyBoardProc: Pressing Start 1 Ext\n", 6},
    {1, "KeyBoardProc: Pressing Start 2 Ext\n", 7},
};

}  // namespace

void CKeyBoard::SetPlatform(platform::Clock& clock, platform::Threads& threads) {
    platformClock = &clock;
    platformThreads = &threads;
}

void CKeyBoard::Start() {
    if (thread.Joinable()) {
        return;
    }
    if (platformClock == nullptr || platformThreads == nullptr || i_mainMutex == nullptr || i_panel == nullptr) {
        platform::Con().Print("CKeyBoard: KeyBoardProc not created(((\n");
        return;
    }
    stop.Reset();
    if (!platformThreads->Start(thread, "KeyBoardProc", platform::Scheduling{kKeyBoardPriority},
                                [this] { KeyBoardProc(); })) {
        platform::Con().Print("CKeyBoard: KeyBoardProc not created(((\n");
        return;
    }
    platform::Con().Print("CKeyBoard: KeyBoardProc created)))\n");
}

void CKeyBoard::Stop() {
    if (platformClock != nullptr && thread.Joinable()) {
        platformClock->RequestStop(stop);
        thread.Join();
    }
}

void CKeyBoard::KeyBoardProc() {
    platform::Con().Printf("KeyBoardProc: HELLO pid = %d\n", static_cast<int>(::getpid()));
    WriteDirectionStartButtons();
    // No input counts as held when the thread starts, so an input already active is a press.
    passState = KeyPassState{};
    platform::Periodic pace(*platformClock, kKeyBoardPeriodMicros);
    while (!stop.IsSet()) {
        KeyBoardPass();
        if (!pace.Wait(stop)) {
            break;
        }
        // The beep of the pass ends after the lock was released; only this thread drives the LEDs by now.
        if (i_ledDriver != nullptr && i_ledDriver->IsBeeping()) {
            i_ledDriver->BeepOff();
        }
    }
}

void CKeyBoard::KeyBoardPass() {
    std::unique_lock<platform::Mutex> lock(*i_mainMutex);
    try {
        PassLocked();
    } catch (...) {
        // A failed lookup of the model ends the pass only; the lock goes with it.
    }
}

void CKeyBoard::PassLocked() {
    if (CLog* log = i_panel->GetLog()) {
        log->SetThreadMark(kKeyBoardThreadMark);
    }
    CChromatograph* chrom = i_panel->GetChrom();
    uint8_t inputs = i_extSignals != nullptr ? static_cast<uint8_t>(i_extSignals->GetStartButtons() & 1) : 0;
    uint8_t expander = 0;
    if (ReadI2CStartButtons(&expander, 1) == 1) {
        inputs = static_cast<uint8_t>(inputs | ((expander & 0x08) != 0 ? 2 : 0) | ((expander & 0x04) != 0 ? 4 : 0));
    }
    KeyPassState& s = passState;
    for (uint8_t i = 0; i < KeyPassState::kInputs; ++i) {
        const uint8_t bit = static_cast<uint8_t>(1u << i);
        if ((inputs & bit) == 0 || (s.previousInputs & bit) != 0 || s.holdOff[i] != 0) {
            continue;
        }
        const StartInput& input = kStartInputs[i];
        SetStartRequest(input.line, 1);
        platform::Con().Print(input.text);
        if (chrom != nullptr && input.line < chrom->GetChannelsCount()) {
            chrom->GetChannel(input.line).SetStartSource(input.startSource);
        }
        if (i_ledDriver != nullptr) {
            i_ledDriver->BeepOn();
        }
        s.holdOff[i] = kStartHoldOff;
    }
    // External start 1 counts the passes it is NOT active: the gesture is the panel key and external
    // start 2 held while external start 1 stays off.
    s.held[0] = (inputs & 1) != 0 ? static_cast<uint16_t>(s.held[0] + 1) : 0;
    s.held[1] = (inputs & 2) == 0 ? static_cast<uint16_t>(s.held[1] + 1) : 0;
    s.held[2] = (inputs & 4) != 0 ? static_cast<uint16_t>(s.held[2] + 1) : 0;
    if (chrom != nullptr && chrom->GetSoundStopAnalysis() != 0) {
        for (uint16_t i = 0; i < chrom->GetChannelsCount(); ++i) {
            CChannel& channel = chrom->GetChannel(i);
            if (channel.IsEndSignal() != 0) {
                channel.ClearEndSignal();
                if (i_ledDriver != nullptr) {
                    i_ledDriver->BeepOn();
                }
            }
        }
    }
    if (s.held[0] > kResetGesturePasses && s.held[1] > kResetGesturePasses && s.held[2] > kResetGesturePasses) {
        platform::Con().Print("tempPanel->ResetParametres() ");
        s.held = {};
        i_panel->ResetParametres();
    }
    s.previousInputs = inputs;
    for (uint16_t& count : s.holdOff) {
        if (count != 0) {
            --count;
        }
    }
    if (chrom != nullptr && i_ledDriver != nullptr) {
        Sounds(*chrom);
        UpdatePanelLeds(*chrom, *i_ledDriver);
    }
    i_panel->LogEvent("KeyBoardProc 1");
    ReadKeys();
    i_panel->LogEvent("KeyBoardProc 2");
}

void CKeyBoard::Sounds(CChromatograph& chrom) {
    KeyPassState& s = passState;
    if (chrom.GetSoundStageReady() == 0 && chrom.GetSoundKeyboard() == 0 && chrom.GetSoundStopAnalysis() == 0 &&
        chrom.GetSoundAtPowerOn() != 0 && s.powerOnTick % 5 == 0) {
        i_ledDriver->BeepOffNow();
        ++s.powerOnTick;
    }
    if (s.powerOnTick < 10) {
        ++s.powerOnTick;
    }
    if (chrom.GetSoundStageReady() == 0) {
        if (i_ledDriver->IsAlarmOn()) {
            i_ledDriver->AlarmOff();
        }
        return;
    }
    bool readyOrWaiting = false;
    for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
        const uint8_t stage = chrom.GetChannel(i).GetDisplayStage();
        readyOrWaiting = readyOrWaiting || stage == kStageReady || stage == kStageWaiting;
    }
    if (readyOrWaiting) {
        if (!i_ledDriver->IsAlarmOn()) {
            i_ledDriver->AlarmOn();
        }
    } else if (i_ledDriver->IsAlarmOn()) {
        i_ledDriver->AlarmOff();
    }
}

void CKeyBoard::ReadKeys() {
    i_inPass = true;
    // What other threads changed is built here, between two keys, where nothing holds a node of the tree.
    MenuApplyChanges(i_menu, *i_panel);
    std::vector<std::function<void()>> screens;
    screens.swap(i_screensAskedFor);
    for (const auto& show : screens) {
        show();
    }
    if (i_panel->Status().IsWorkEnabled() != 0) {
        ProcessKey();
    }
    i_inPass = false;
}

void CKeyBoard::ShowScreen(std::function<void()> show) {
    if (i_inPass) {
        show();
    } else {
        i_screensAskedFor.push_back(std::move(show));
    }
}
