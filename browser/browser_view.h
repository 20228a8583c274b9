#pragma once
// The WebView2 browser view: asked for at start-up, created inside the host window, and driven by its events.

#include <string_view>

// Asks the runtime for an environment; the controller and the view follow from the message loop. False when
// the user has no folder for the profile or the request was refused at once: no runtime to wait for.
bool startBrowserView(std::wstring_view startAddress);

// Drops the references the checkout holds on the controller and the web view.
void releaseBrowserView();

// The start address of a prepared start, accepted once the view was asked for with none: opened at once if
// the loading page has finished, else as soon as it has.
void openStartAddress(std::wstring_view startAddress);
