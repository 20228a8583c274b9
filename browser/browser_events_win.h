#pragma once
// The events the browser view reports to the checkout, registered once the controller exists. Each is
// the Invoke of a handler object that owns nothing; each acts on the checkout's own web view, never on its
// sender, ignores an event whose sender is not that view (or its controller), and returns S_OK whenever it
// returns (the terminal outcomes end the process inside it).

#include "webview2/webview2.h"

HRESULT onNavigationStarting(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args);
HRESULT onNavigationCompleted(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args);
HRESULT onNewWindowRequested(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args);
HRESULT onAcceleratorKeyPressed(ICoreWebView2Controller* sender,
                                ICoreWebView2AcceleratorKeyPressedEventArgs* args);
// Tab or Shift+Tab left the page at one of its ends: the Close button takes the focus.
HRESULT onMoveFocusRequested(ICoreWebView2Controller* sender, ICoreWebView2MoveFocusRequestedEventArgs* args);
HRESULT onProcessFailed(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args);
