#include "control/Panel.h"

// The state files are not written yet: each writer reports that nothing was written.
bool CPanel::SaveSettings() { return false; }
bool CPanel::WriteDhcpConfig() { return false; }
bool CPanel::SaveCounters() { return false; }
bool CPanel::SaveExistElements() { return false; }
