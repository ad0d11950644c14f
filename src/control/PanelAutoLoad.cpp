// The method loaded and run by itself at start-up, when one is named.
#include "control/ChannelRunCheck.h"
#include "instrument/Panel.h"
#include "files/MethodFiles.h"
#include "files/MethodParams.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"

void CPanel::RunAutoLoadMethod() {
    // Callers have checked that the method exists; without a card there is nothing to read.
    if (fileSystem != nullptr) {
        methods.SetCurrMethodName(methodIndex->FileOfName(chrom->GetAutoLoadMethodName()));
        PanelMethodParams params(*this);
        ReadMethod(*fileSystem, methods.GetCurrMethodName(), *chrom, *this, params);
    }
    bool passed = true;
    for (uint16_t i = 0; i < chrom->GetChannelsCount(); ++i) {
        // Every channel is checked, so each failing element gets its message.
        passed = CheckChannelBeforeRun(*this, chrom->GetChannel(i)) && passed;
    }
    if (passed) {
        commandResult = chrom->RunMethod(globalTime->GetValueInSecondsOnly(), 0);
    }
    NotifyChanged(10, 0, 20, 0, 0, 0);
}
