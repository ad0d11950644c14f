// The method loaded and run by itself at start-up, when one is named.
#include "control/AutoLoad.h"
#include "control/ChannelRunCheck.h"
#include "instrument/Panel.h"
#include "files/MethodFiles.h"
#include "files/MethodParams.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"

void RunAutoLoadMethod(CPanel& panel) {
    CChromatograph& chrom = *panel.GetChrom();
    // Callers have checked that the method exists; without a card there is nothing to read. The text is the
    // one the method index keeps: this runs under mainMutex (an analysis' end), where the card is not read.
    if (panel.GetFileSystem() != nullptr) {
        panel.Methods().SetCurrMethodName(panel.GetMethodIndex().FileOfName(chrom.GetAutoLoadMethodName()));
        PanelMethodParams params(panel);
        ReadKeptMethod(panel.Methods().GetCurrMethodName(), chrom, panel, params);
    }
    bool passed = true;
    for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
        // Every channel is checked, so each failing element gets its message.
        passed = CheckChannelBeforeRun(panel, chrom.GetChannel(i)) && passed;
    }
    if (passed) {
        panel.Status().SetCommandResult(chrom.RunMethod(panel.GetGlobalTime()->GetValueInSecondsOnly(), 0));
    }
    panel.NotifyChanged(10, 0, 20, 0, 0, 0);
}
