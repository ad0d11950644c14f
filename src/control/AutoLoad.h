// The method the start-up (and a channel back from its blowing run) loads and runs by itself.
#pragma once

class CPanel;

// Loads the auto-load method and runs it when every channel passes its check.
void RunAutoLoadMethod(CPanel& panel);
