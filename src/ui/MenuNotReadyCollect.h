// The readiness list: one row per reason the instrument is not ready to start.
#pragma once

class CChromatograph;
class CMenu2;
class CPanel;

// The readiness list: appends to `node` one row per reason the instrument is not ready to start (no PC and
// no blowing run, zones off temperature, gas channels out of tolerance, detector sources, flames and bridges,
// accessories), taking only the elements of switched-on channels. Each row is the reason's text and the
// element's panel name, cut to the display's width. Called with mainMutex held, on a node its caller cleared.
void MenuNotReadyCollect(CMenu2* node, CChromatograph& chromatograph, CPanel& panel);
