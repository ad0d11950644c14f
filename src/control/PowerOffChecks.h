// What the power-off waits for: the heated zones cooled, and the saves queued before it landed on the card.
#pragma once

class CChromatograph;
class CPanel;

// The column oven at 40.5 degrees or below and every hot zone at 41 or below.
bool IsCool(CChromatograph& chromatograph);
// Sends the power-off to the signals board once every save queued before it has landed on the card: the
// counters kept for the next start-up must not be cut off with the power.
void SendPowerOffAfterSaves(CPanel& panel);
