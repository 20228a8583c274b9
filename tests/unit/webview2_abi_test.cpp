// Holds our WebView2 declarations to the released runtime's binary layout: a method in the wrong vtable
// slot or a mistyped IID compiles fine and then calls the wrong function in a real runtime.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "webview2/webview2.h"

namespace {

// GCC lays out a pointer to a virtual member function as 1 + the byte offset of its vtable entry.
template <typename Method> std::ptrdiff_t slotOf(Method method) {
    // A member pointer here is two words: the vtable offset and an adjustment of this. Under an
    // ABI with another size the build stops, since the arithmetic below would read something else.
    static_assert(sizeof(Method) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t raw[2];
    // The language has no cast from a member pointer to an integer, so the bytes are copied out.
    // raw[1], the adjustment, is not used.
    std::memcpy(raw, &method, sizeof raw);
    // A virtual method's entry is odd because of the added 1, while an even value would be a plain
    // function's address. EXPECT lets the run go on, so the slot comparison is still reported.
    EXPECT_EQ(raw[0] & 1, 1) << "not a virtual function";
    // With 8-byte pointers a method at byte offset 24 is stored as 25, and (25 - 1) / 8 gives slot
    // 3; with 4-byte pointers the same slot is stored as 13, and (13 - 1) / 4 gives 3.
    return (raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// The trace puts the method's name into a failure raised inside slotOf too. The do/while makes the
// macro one statement and ends the trace's scope with it, so names don't pile up from line to
// line.
#define EXPECT_SLOT(Interface, Method, slot)                                                                 \
    do {                                                                                                     \
        SCOPED_TRACE(#Interface "::" #Method);                                                               \
        EXPECT_EQ(slotOf(&Interface::Method), slot);                                                         \
    } while (0)

// Slots count from 0, and IUnknown's QueryInterface, AddRef and Release take 0 to 2, so an
// interface's own first method is 3. A method that starts to be called needs its line here, as the
// header's placeholders are not checked themselves.
TEST(WebView2Abi, EveryCalledMethodSitsInItsSlot) {
    EXPECT_SLOT(ICoreWebView2Environment, CreateCoreWebView2Controller, 3);
    EXPECT_SLOT(ICoreWebView2Controller, put_IsVisible, 4);
    EXPECT_SLOT(ICoreWebView2Controller, put_Bounds, 6);
    EXPECT_SLOT(ICoreWebView2Controller, put_ZoomFactor, 8);
    EXPECT_SLOT(ICoreWebView2Controller, MoveFocus, 12);
    EXPECT_SLOT(ICoreWebView2Controller, add_MoveFocusRequested, 13);
    EXPECT_SLOT(ICoreWebView2Controller, remove_MoveFocusRequested, 14);
    EXPECT_SLOT(ICoreWebView2Controller, add_AcceleratorKeyPressed, 19);
    EXPECT_SLOT(ICoreWebView2Controller, NotifyParentWindowPositionChanged, 23);
    EXPECT_SLOT(ICoreWebView2Controller, Close, 24);
    EXPECT_SLOT(ICoreWebView2Controller, get_CoreWebView2, 25);
    EXPECT_SLOT(ICoreWebView2, get_Settings, 3);
    EXPECT_SLOT(ICoreWebView2, get_Source, 4);
    EXPECT_SLOT(ICoreWebView2, Navigate, 5);
    EXPECT_SLOT(ICoreWebView2, NavigateToString, 6);
    EXPECT_SLOT(ICoreWebView2, add_NavigationStarting, 7);
    EXPECT_SLOT(ICoreWebView2, add_NavigationCompleted, 15);
    EXPECT_SLOT(ICoreWebView2, add_ProcessFailed, 25);
    // Far down the vtable: 18 placeholders, 26 to 43, lie between this and add_ProcessFailed, so
    // one too few would give 43.
    EXPECT_SLOT(ICoreWebView2, add_NewWindowRequested, 44);
    EXPECT_SLOT(ICoreWebView2Settings, put_IsWebMessageEnabled, 6);
    EXPECT_SLOT(ICoreWebView2Settings, put_AreDefaultContextMenusEnabled, 14);
    EXPECT_SLOT(ICoreWebView2Settings, put_AreHostObjectsAllowed, 16);
    EXPECT_SLOT(ICoreWebView2NavigationStartingEventArgs, get_Uri, 3);
    EXPECT_SLOT(ICoreWebView2NavigationStartingEventArgs, get_IsUserInitiated, 4);
    EXPECT_SLOT(ICoreWebView2NavigationStartingEventArgs, get_IsRedirected, 5);
    EXPECT_SLOT(ICoreWebView2NavigationStartingEventArgs, put_Cancel, 8);
    EXPECT_SLOT(ICoreWebView2NavigationCompletedEventArgs, get_IsSuccess, 3);
    EXPECT_SLOT(ICoreWebView2NavigationCompletedEventArgs, get_WebErrorStatus, 4);
    EXPECT_SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_Uri, 3);
    EXPECT_SLOT(ICoreWebView2NewWindowRequestedEventArgs, put_Handled, 6);
    EXPECT_SLOT(ICoreWebView2AcceleratorKeyPressedEventArgs, get_KeyEventKind, 3);
    EXPECT_SLOT(ICoreWebView2AcceleratorKeyPressedEventArgs, get_VirtualKey, 4);
    EXPECT_SLOT(ICoreWebView2MoveFocusRequestedEventArgs, get_Reason, 3);
    EXPECT_SLOT(ICoreWebView2MoveFocusRequestedEventArgs, put_Handled, 5);
    EXPECT_SLOT(ICoreWebView2ProcessFailedEventArgs, get_ProcessFailedKind, 3);
    // For the handlers the call goes the other way: the runtime calls Invoke on an object of ours,
    // so a wrong slot here would make it call the wrong entry of our vtable.
    EXPECT_SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, Invoke, 3);
    EXPECT_SLOT(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, Invoke, 3);
    EXPECT_SLOT(ICoreWebView2NavigationStartingEventHandler, Invoke, 3);
    EXPECT_SLOT(ICoreWebView2NavigationCompletedEventHandler, Invoke, 3);
    EXPECT_SLOT(ICoreWebView2NewWindowRequestedEventHandler, Invoke, 3);
    EXPECT_SLOT(ICoreWebView2AcceleratorKeyPressedEventHandler, Invoke, 3);
    EXPECT_SLOT(ICoreWebView2MoveFocusRequestedEventHandler, Invoke, 3);
    EXPECT_SLOT(ICoreWebView2ProcessFailedEventHandler, Invoke, 3);
}

// An interface is a vtable pointer and nothing else; anything more means an extra base or a data member.
TEST(WebView2Abi, InterfacesAreOnePointer) {
    EXPECT_EQ(sizeof(ICoreWebView2), sizeof(void*));
    EXPECT_EQ(sizeof(ICoreWebView2Controller), sizeof(void*));
    // The runtime writes through BOOL* and enum pointers, so a narrower type on our side would
    // have its neighbours in memory overwritten. C++ bool is 1 byte under GCC, which is why BOOL
    // is held to 4.
    EXPECT_EQ(sizeof(BOOL), 4u);
    EXPECT_EQ(sizeof(COREWEBVIEW2_WEB_ERROR_STATUS), 4u);
    EXPECT_EQ(sizeof(COREWEBVIEW2_KEY_EVENT_KIND), 4u);
    EXPECT_EQ(sizeof(COREWEBVIEW2_MOVE_FOCUS_REASON), 4u);
    EXPECT_EQ(sizeof(COREWEBVIEW2_PROCESS_FAILED_KIND), 4u);
    // remove_MoveFocusRequested takes the token by value, so its size is part of that call's
    // layout.
    EXPECT_EQ(sizeof(EventRegistrationToken), 8u);
}

// Each IID is written twice in different forms: the header's numbers and bytes, and here the text.
// A digit mistyped in one of them shows as a difference.
TEST(WebView2Abi, InterfaceIds) {
    const struct {
        const char* name;
        IID iid;
        const wchar_t* text;
    } rows[] = {
        {"Environment", __uuidof(ICoreWebView2Environment), L"{B96D755E-0319-4E92-A296-23436F46A1FC}"},
        {"Controller", __uuidof(ICoreWebView2Controller), L"{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
        {"WebView", __uuidof(ICoreWebView2), L"{76ECEACB-0462-4D94-AC83-423A6793775E}"},
        {"Settings", __uuidof(ICoreWebView2Settings), L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
        {"StartingArgs", __uuidof(ICoreWebView2NavigationStartingEventArgs),
         L"{5B495469-E119-438A-9B18-7604F25F2E49}"},
        {"CompletedArgs", __uuidof(ICoreWebView2NavigationCompletedEventArgs),
         L"{30D68B7D-20D9-4752-A9CA-EC8448FBB5C1}"},
        {"NewWindowArgs", __uuidof(ICoreWebView2NewWindowRequestedEventArgs),
         L"{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}"},
        {"KeyArgs", __uuidof(ICoreWebView2AcceleratorKeyPressedEventArgs),
         L"{9F760F8A-FB79-42BE-9990-7B56900FA9C7}"},
        {"EnvironmentHandler", __uuidof(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler),
         L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
        {"ControllerHandler", __uuidof(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler),
         L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
        {"StartingHandler", __uuidof(ICoreWebView2NavigationStartingEventHandler),
         L"{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}"},
        {"CompletedHandler", __uuidof(ICoreWebView2NavigationCompletedEventHandler),
         L"{D33A35BF-1C49-4F98-93AB-006E0533FE1C}"},
        {"NewWindowHandler", __uuidof(ICoreWebView2NewWindowRequestedEventHandler),
         L"{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}"},
        {"KeyHandler", __uuidof(ICoreWebView2AcceleratorKeyPressedEventHandler),
         L"{B29C7E28-FA79-41A8-8E44-65811C76DCB2}"},
        {"MoveFocusArgs", __uuidof(ICoreWebView2MoveFocusRequestedEventArgs),
         L"{2D6AA13B-3839-4A15-92FC-D88B3C0D9C9D}"},
        {"MoveFocusHandler", __uuidof(ICoreWebView2MoveFocusRequestedEventHandler),
         L"{69035451-6DC7-4CB8-9BCE-B2BD70AD289F}"},
        {"ProcessFailedArgs", __uuidof(ICoreWebView2ProcessFailedEventArgs),
         L"{8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}"},
        {"ProcessFailedHandler", __uuidof(ICoreWebView2ProcessFailedEventHandler),
         L"{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        IID expected{};
        // ASSERT ends the test on a text that does not parse, since expected would then hold no ID
        // to compare with. A plain mismatch below lets the remaining rows run.
        ASSERT_EQ(IIDFromString(row.text, &expected), S_OK);
        EXPECT_TRUE(IsEqualIID(row.iid, expected));
    }
}

// These numbers cross the binary interface as plain integers, so a shifted enumerator would
// compile and then match the wrong event. The list is a selection; the header's other values are
// not held here.
TEST(WebView2Abi, EnumValues) {
    EXPECT_EQ(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 0);
    EXPECT_EQ(COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, 2);
    EXPECT_EQ(COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, 7);
    EXPECT_EQ(COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, 13);
    EXPECT_EQ(COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 14);
    EXPECT_EQ(COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT, 1);
    EXPECT_EQ(COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS, 2);
    EXPECT_EQ(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, 1);
    EXPECT_EQ(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, 3);
    EXPECT_EQ(COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED, 9);
}

} // namespace
