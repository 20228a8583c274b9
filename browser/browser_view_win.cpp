// TEMPORARY placeholder until the browser view lands; replaced wholesale.
#include "browser/browser_view.h"
#include "policy/navigation.h"
bool startBrowserView(std::wstring_view) { return true; }
void releaseBrowserView() {}
bool readShownPageAddress(std::wstring&) { return false; }
