/*
 * Lets the checkout talk to the WebView2 runtime in both directions through COM vtables. Control
 * runs as a chain of asynchronous steps: an entry point delivers an environment to its completed
 * handler, the environment delivers a controller to a second handler, and the controller hands out
 * the web view, which gives the settings. Calls go from the checkout into the environment,
 * controller, web view, settings and event arguments, while the handler interfaces are implemented
 * on the checkout's side and called back by the runtime. Event handlers are registered with add_
 * methods, which return a token for the matching remove_.
 */
#pragma once
// The WebView2 COM interfaces the checkout uses and the runtime's entry points, declared here because the
// WebView2 SDK is not available where this is built. The declarations follow the released 1.0 runtime's ABI
// exactly: its IIDs, IUnknown as the only base, every vtable slot in its place up to the last one called
// (placeholders hold the rest), BOOL rather than bool, RECT by value in put_Bounds. The ABI test
// (tests/unit/webview2_abi_test.cpp) holds every called method to its slot number: change both together.
//
// Building with -DQUILLMOOR_WEBVIEW2_SDK=<folder> takes Microsoft's own WebView2.h instead; the names below
// are the SDK's, so nothing else changes.

#include <windows.h>

#include <eventtoken.h>
#include <objbase.h>

#ifdef QUILLMOOR_WEBVIEW2_SDK
#include <WebView2.h>
#else

// A slot the checkout never calls; only its position matters.
#define QUILLMOOR_UNUSED_SLOT(n) virtual HRESULT STDMETHODCALLTYPE unusedSlot##n() = 0

// The reason get_WebErrorStatus gives for a navigation that did not succeed. The values are
// written out because the runtime sends the number, not the name.
typedef enum COREWEBVIEW2_WEB_ERROR_STATUS {
    COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN = 0,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT = 1,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED = 2,
    COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS = 3,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED = 4,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID = 5,
    COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE = 6,
    COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT = 7,
    COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE = 8,
    COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED = 9,
    COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET = 10,
    COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED = 11,
    COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT = 12,
    COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED = 13,
    // Also reported when the host itself cancels through put_Cancel or when a newer navigation
    // replaces this one, so it does not by itself mean that a page is broken.
    COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED = 14,
    COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED = 15,
    COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR = 16,
    COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED = 17,
    COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED = 18,
} COREWEBVIEW2_WEB_ERROR_STATUS;

// The SYSTEM kinds are keys pressed together with Alt, as with WM_SYSKEYDOWN: F4 alone arrives as
// 0, Alt+F4 as 2. Code that looks for key presses has to consider both down kinds.
typedef enum COREWEBVIEW2_KEY_EVENT_KIND {
    COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN = 0,
    COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP = 1,
    COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN = 2,
    COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP = 3,
} COREWEBVIEW2_KEY_EVENT_KIND;

// Used in both directions: MoveFocus takes a reason to say how focus enters the page, and
// get_Reason gives one when focus wants to leave it. NEXT stands for Tab, PREVIOUS for Shift+Tab.
typedef enum COREWEBVIEW2_MOVE_FOCUS_REASON {
    COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
    COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT = 1,
    COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS = 2,
} COREWEBVIEW2_MOVE_FOCUS_REASON;

typedef enum COREWEBVIEW2_PROCESS_FAILED_KIND {
    // The whole browser is gone and the web view with it; going on needs a new controller.
    COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
    // Only the page's process is gone. The web view object itself still works and can navigate
    // again.
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
    // The process still exists but does not answer, and the event can come again while that lasts.
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
    // Concerns frames inside the page, while the main page can still be running.
    COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED = 3,
    COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED = 4,
    COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED = 5,
    COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED = 6,
    COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED = 7,
    COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED = 8,
    COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED = 9,
} COREWEBVIEW2_PROCESS_FAILED_KIND;

// Handlers and interfaces name each other in their parameters, so the names must be known before
// either is defined. Pointers to incomplete types are enough for that.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2EnvironmentOptions; // never used: the checkout passes no options
struct ICoreWebView2Settings;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2AcceleratorKeyPressedEventArgs;
struct ICoreWebView2MoveFocusRequestedEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;

// Receives the outcome of creating an environment. On a failed errorCode there is no result to
// use; otherwise result is borrowed for the call, by COM's rule for in parameters, and needs
// AddRef to be kept after Invoke returns.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* result) = 0;
};
// Ties the IID to the type so that __uuidof finds it. The text form's first three groups become
// numbers and its last two become eight single bytes: B6B5-124FEE6CC14D is written 0xb6, 0xb5,
// 0x12, 0x4f and so on.
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 0x4e8a3389, 0xc9d8, 0x4bd2, 0xb6,
                0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d)

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    // The window may have been closed between the request and this call, since creation is
    // asynchronous; the controller follows the same borrowing rule as the environment.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* result) = 0;
};
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 0x6c4819f3, 0xc9b7, 0x4260, 0x81,
                0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c)

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    // The decision to cancel has to be made before Invoke returns, as these arguments offer no
    // deferral.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationStartingEventArgs* args) = 0;
};
__CRT_UUID_DECL(ICoreWebView2NavigationStartingEventHandler, 0x9adbe429, 0xf36d, 0x432b, 0x9d, 0xdc, 0xf8,
                0x88, 0x1f, 0xbd, 0x76, 0xe3)

struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
    // Comes for failed navigations as well as successful ones, so the arguments must be asked
    // which it was.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};
__CRT_UUID_DECL(ICoreWebView2NavigationCompletedEventHandler, 0xd33a35bf, 0x1c49, 0x4f98, 0x93, 0xab, 0x00,
                0x6e, 0x05, 0x33, 0xfe, 0x1c)

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    // If the handler neither marks the request as handled nor supplies a window, the runtime opens
    // a popup window of its own.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};
__CRT_UUID_DECL(ICoreWebView2NewWindowRequestedEventHandler, 0xd4c185fe, 0xc81c, 0x4989, 0x97, 0xaf, 0x2d,
                0x3f, 0xa7, 0xab, 0x56, 0x51)

// The sender of this event is the controller, not the web view.
struct ICoreWebView2AcceleratorKeyPressedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                             ICoreWebView2AcceleratorKeyPressedEventArgs* args) = 0;
};
__CRT_UUID_DECL(ICoreWebView2AcceleratorKeyPressedEventHandler, 0xb29c7e28, 0xfa79, 0x41a8, 0x8e, 0x44, 0x65,
                0x81, 0x1c, 0x76, 0xdc, 0xb2)

// Raised on the controller when Tab or Shift+Tab leaves the page at either end.
struct ICoreWebView2MoveFocusRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                             ICoreWebView2MoveFocusRequestedEventArgs* args) = 0;
};
__CRT_UUID_DECL(ICoreWebView2MoveFocusRequestedEventHandler, 0x69035451, 0x6dc7, 0x4cb8, 0x9b, 0xce, 0xb2,
                0xbd, 0x70, 0xad, 0x28, 0x9f)

struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    // One event covers everything from a lost frame to a lost browser, so the kind has to be read
    // before choosing how to recover.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ProcessFailedEventArgs* args) = 0;
};
__CRT_UUID_DECL(ICoreWebView2ProcessFailedEventHandler, 0x79e0aea4, 0x990b, 0x42d9, 0xaa, 0x1d, 0x0f, 0xcc,
                0x2e, 0x5b, 0xc7, 0xf1)

struct ICoreWebView2Environment : IUnknown {
    // The returned HRESULT tells only whether the request was accepted; the controller or a later
    // error arrives in the handler. The method follows IUnknown's three, hence slot 3.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    // The number only makes the method's name unique. The slot itself comes from the order of
    // declaration, so moving or deleting a placeholder shifts the methods after it even if the
    // numbers still look right. Placeholders have no parameters and must not be called; to use
    // one, replace it in place with the full signature.
    QUILLMOOR_UNUSED_SLOT(4); // CreateWebResourceResponse
    QUILLMOOR_UNUSED_SLOT(5); // get_BrowserVersionString
    QUILLMOOR_UNUSED_SLOT(6); // add_NewBrowserVersionAvailable
    QUILLMOOR_UNUSED_SLOT(7); // remove_NewBrowserVersionAvailable
};
__CRT_UUID_DECL(ICoreWebView2Environment, 0xb96d755e, 0x0319, 0x4e92, 0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46,
                0xa1, 0xfc)

struct ICoreWebView2Controller : IUnknown {
    QUILLMOOR_UNUSED_SLOT(3); // get_IsVisible
    // Properties lie in the vtable as a getter followed by its setter, so put_IsVisible takes slot
    // 4 with the getter's placeholder before it.
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;
    QUILLMOOR_UNUSED_SLOT(5); // get_Bounds
    // The rectangle is relative to the parent window's client area. It does not follow the
    // parent's size by itself, so it has to be set again after a resize.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    QUILLMOOR_UNUSED_SLOT(7); // get_ZoomFactor
    // A factor, not a percentage: 1.0 is 100 %, 1.5 is 150 %.
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) = 0;
    QUILLMOOR_UNUSED_SLOT(9);  // add_ZoomFactorChanged
    QUILLMOOR_UNUSED_SLOT(10); // remove_ZoomFactorChanged
    QUILLMOOR_UNUSED_SLOT(11); // SetBoundsAndZoomFactor
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;
    // token receives the value that remove_MoveFocusRequested needs later; the controller holds a
    // reference to the handler while it is registered.
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(
        ICoreWebView2MoveFocusRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    // The only remove_ method declared for calling. For the other events it is a placeholder, so
    // their handlers stay registered until the web view is closed.
    virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) = 0;
    QUILLMOOR_UNUSED_SLOT(15); // add_GotFocus
    QUILLMOOR_UNUSED_SLOT(16); // remove_GotFocus
    QUILLMOOR_UNUSED_SLOT(17); // add_LostFocus
    QUILLMOOR_UNUSED_SLOT(18); // remove_LostFocus
    // Raised for keys pressed while the page has focus, which the host window's own message
    // handling would not see, since they go to the browser.
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
        ICoreWebView2AcceleratorKeyPressedEventHandler* handler, EventRegistrationToken* token) = 0;
    QUILLMOOR_UNUSED_SLOT(20); // remove_AcceleratorKeyPressed
    QUILLMOOR_UNUSED_SLOT(21); // get_ParentWindow
    QUILLMOOR_UNUSED_SLOT(22); // put_ParentWindow
    // Has to be called when the parent window moves, or popups that the browser places on the
    // screen can appear at the old position.
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    // Shuts the web view down and makes it release its event handlers. That breaks the reference
    // cycle that arises when a handler holds the controller or the web view; afterwards calls on
    // them fail.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // Gives a counted reference, which the caller must release.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;
};
__CRT_UUID_DECL(ICoreWebView2Controller, 0x4d00c0d1, 0x9434, 0x4eb6, 0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33,
                0x4f)

struct ICoreWebView2 : IUnknown {
    // Also a counted reference for the caller to release.
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    // The runtime allocates the string and the caller frees it with CoTaskMemFree; the same holds
    // for the get_Uri methods below.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    // Raises the navigation events just as Navigate does, so a NavigationStarting handler that
    // filters addresses has to let the host's own document through.
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;
    QUILLMOOR_UNUSED_SLOT(8);  // remove_NavigationStarting
    QUILLMOOR_UNUSED_SLOT(9);  // add_ContentLoading
    QUILLMOOR_UNUSED_SLOT(10); // remove_ContentLoading
    QUILLMOOR_UNUSED_SLOT(11); // add_SourceChanged
    QUILLMOOR_UNUSED_SLOT(12); // remove_SourceChanged
    QUILLMOOR_UNUSED_SLOT(13); // add_HistoryChanged
    QUILLMOOR_UNUSED_SLOT(14); // remove_HistoryChanged
    // Seven placeholders, 8 to 14, put this in slot 15.
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken* token) = 0;
    QUILLMOOR_UNUSED_SLOT(16); // remove_NavigationCompleted
    QUILLMOOR_UNUSED_SLOT(17); // add_FrameNavigationStarting
    QUILLMOOR_UNUSED_SLOT(18); // remove_FrameNavigationStarting
    QUILLMOOR_UNUSED_SLOT(19); // add_FrameNavigationCompleted
    QUILLMOOR_UNUSED_SLOT(20); // remove_FrameNavigationCompleted
    QUILLMOOR_UNUSED_SLOT(21); // add_ScriptDialogOpening
    QUILLMOOR_UNUSED_SLOT(22); // remove_ScriptDialogOpening
    QUILLMOOR_UNUSED_SLOT(23); // add_PermissionRequested
    QUILLMOOR_UNUSED_SLOT(24); // remove_PermissionRequested
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                        EventRegistrationToken* token) = 0;
    QUILLMOOR_UNUSED_SLOT(26); // remove_ProcessFailed
    QUILLMOOR_UNUSED_SLOT(27); // AddScriptToExecuteOnDocumentCreated
    QUILLMOOR_UNUSED_SLOT(28); // RemoveScriptToExecuteOnDocumentCreated
    QUILLMOOR_UNUSED_SLOT(29); // ExecuteScript
    QUILLMOOR_UNUSED_SLOT(30); // CapturePreview
    QUILLMOOR_UNUSED_SLOT(31); // Reload
    QUILLMOOR_UNUSED_SLOT(32); // PostWebMessageAsJson
    QUILLMOOR_UNUSED_SLOT(33); // PostWebMessageAsString
    QUILLMOOR_UNUSED_SLOT(34); // add_WebMessageReceived
    QUILLMOOR_UNUSED_SLOT(35); // remove_WebMessageReceived
    QUILLMOOR_UNUSED_SLOT(36); // CallDevToolsProtocolMethod
    QUILLMOOR_UNUSED_SLOT(37); // get_BrowserProcessId
    QUILLMOOR_UNUSED_SLOT(38); // get_CanGoBack
    QUILLMOOR_UNUSED_SLOT(39); // get_CanGoForward
    QUILLMOOR_UNUSED_SLOT(40); // GoBack
    QUILLMOOR_UNUSED_SLOT(41); // GoForward
    QUILLMOOR_UNUSED_SLOT(42); // GetDevToolsProtocolEventReceiver
    QUILLMOOR_UNUSED_SLOT(43); // Stop
    // Slot 44 is the last one declared. The runtime's interface goes on after it, which does no
    // harm: the checkout only calls this interface, and a shorter declaration does not change the
    // slots before its end.
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
        ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
};
__CRT_UUID_DECL(ICoreWebView2, 0x76eceacb, 0x0462, 0x4d94, 0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e)

struct ICoreWebView2Settings : IUnknown {
    QUILLMOOR_UNUSED_SLOT(3); // get_IsScriptEnabled
    QUILLMOOR_UNUSED_SLOT(4); // put_IsScriptEnabled
    QUILLMOOR_UNUSED_SLOT(5); // get_IsWebMessageEnabled
    // Settings take effect with the next navigation, so they belong before the first Navigate to
    // cover the first page.
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL isWebMessageEnabled) = 0;
    QUILLMOOR_UNUSED_SLOT(7);  // get_AreDefaultScriptDialogsEnabled
    QUILLMOOR_UNUSED_SLOT(8);  // put_AreDefaultScriptDialogsEnabled
    QUILLMOOR_UNUSED_SLOT(9);  // get_IsStatusBarEnabled
    QUILLMOOR_UNUSED_SLOT(10); // put_IsStatusBarEnabled
    QUILLMOOR_UNUSED_SLOT(11); // get_AreDevToolsEnabled
    QUILLMOOR_UNUSED_SLOT(12); // put_AreDevToolsEnabled
    QUILLMOOR_UNUSED_SLOT(13); // get_AreDefaultContextMenusEnabled
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
    QUILLMOOR_UNUSED_SLOT(15); // get_AreHostObjectsAllowed
    // Governs whether page scripts can reach objects the host has added to the web view.
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;
};
__CRT_UUID_DECL(ICoreWebView2Settings, 0xe562e4f0, 0xd7fa, 0x43ac, 0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f,
                0x00)

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    // IsUserInitiated comes before IsRedirected in the released order.
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;
    // A server redirect raises NavigationStarting again for the new address, this time with TRUE,
    // so each address on the way can be checked.
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* isRedirected) = 0;
    QUILLMOOR_UNUSED_SLOT(6); // get_RequestHeaders
    QUILLMOOR_UNUSED_SLOT(7); // get_Cancel
    // TRUE stops the navigation; NavigationCompleted then reports OPERATION_CANCELED.
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
};
__CRT_UUID_DECL(ICoreWebView2NavigationStartingEventArgs, 0x5b495469, 0xe119, 0x438a, 0x9b, 0x18, 0x76, 0x04,
                0xf2, 0x5f, 0x2e, 0x49)

struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) = 0;
    // Worth reading only when get_IsSuccess has given FALSE.
    virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* webErrorStatus) = 0;
};
__CRT_UUID_DECL(ICoreWebView2NavigationCompletedEventArgs, 0x30d68b7d, 0x20d9, 0x4752, 0xa9, 0xca, 0xec, 0x84,
                0x48, 0xfb, 0xb5, 0xc1)

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    QUILLMOOR_UNUSED_SLOT(4); // put_NewWindow
    QUILLMOOR_UNUSED_SLOT(5); // get_NewWindow
    // TRUE without a new window supplied keeps the popup from opening; the host can then use the
    // address itself.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};
__CRT_UUID_DECL(ICoreWebView2NewWindowRequestedEventArgs, 0x34acb11c, 0xfc37, 0x4418, 0x91, 0x32, 0xf9, 0xc2,
                0x1d, 0x1e, 0xaf, 0xb9)

struct ICoreWebView2AcceleratorKeyPressedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* keyEventKind) = 0;
    // A Windows virtual-key code, such as VK_ESCAPE, rather than a character.
    virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtualKey) = 0;
};
__CRT_UUID_DECL(ICoreWebView2AcceleratorKeyPressedEventArgs, 0x9f760f8a, 0xfb79, 0x42be, 0x99, 0x90, 0x7b,
                0x56, 0x90, 0x0f, 0xa9, 0xc7)

struct ICoreWebView2MoveFocusRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_MOVE_FOCUS_REASON* reason) = 0;
    // Declared in full instead of as a placeholder; it still has to stay here, as it keeps
    // put_Handled in slot 5.
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    // TRUE tells the runtime that the host has moved the focus itself, so it does not do so as
    // well.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};
__CRT_UUID_DECL(ICoreWebView2MoveFocusRequestedEventArgs, 0x2d6aa13b, 0x3839, 0x4a15, 0x92, 0xfc, 0xd8, 0x8b,
                0x3c, 0x0d, 0x9c, 0x9d)

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    // Stands first after IUnknown's methods, in slot 3, so it needs no placeholder before it.
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) = 0;
};
__CRT_UUID_DECL(ICoreWebView2ProcessFailedEventArgs, 0x8155a9a4, 0x1474, 0x4a86, 0x8c, 0xae, 0x15, 0x1b, 0x0f,
                0xa6, 0xb8, 0xca)

#undef QUILLMOOR_UNUSED_SLOT
#endif // QUILLMOOR_WEBVIEW2_SDK

// The runtime's entry points, found by name at run time (see browser/runtime_loader_win.cpp).
using CreateCoreWebView2EnvironmentWithOptionsFn = HRESULT(STDMETHODCALLTYPE*)(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
using CreateWebViewEnvironmentWithOptionsInternalFn = HRESULT(STDMETHODCALLTYPE*)(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
