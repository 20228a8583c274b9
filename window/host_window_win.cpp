// TEMPORARY placeholder until the host window lands; replaced wholesale.
#include "window/host_window.h"
void createHostWindow(const LaunchOptions&) {}
void layoutChildren() {}
void runMessageLoop() {}
