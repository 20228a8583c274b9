#pragma once
// The browser area a person sees: a child window of the program's window, at the controller's bounds, showing
// the address of the page and the page's links as buttons.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// One of a page's elements: a link shown as a button, a button whose script asks the page's server and then
// sends the view to `target` (`press`), or a text field whose Enter sends the view to `target` followed by
// what was typed.
struct ViewLink {
    std::string target;
    std::string label;
    bool field = false;
    bool press = false;
    uint32_t serverMs = 0; // press: how long the server takes to answer
};

// What the view reports back: a link pressed or a field sent by a person, a press button pressed, a key that
// WebView2 counts as an accelerator, and Tab or Shift+Tab leaving the page at one of its ends (reason NEXT or
// PREVIOUS).
struct ViewListener {
    void (*linkPressed)(HWND view, const std::string& target);
    void (*acceleratorKey)(HWND view, int32_t kind, uint32_t virtualKey);
    void (*focusLeaving)(HWND view, int32_t reason);
    void (*buttonPressed)(HWND view, const std::string& target, uint32_t serverMs);
};

HWND createView(HWND parent, ViewListener listener);
// A page's first element that is a field takes the focus when the page shows, if the view had it.
void showPage(HWND view, const std::string& address, const std::vector<ViewLink>& links);
void showZoom(HWND view, double zoom);

// MoveFocus: PROGRAMMATIC gives the focus back to the element that had it last (else the first), NEXT to the
// first element, PREVIOUS to the last; a page without elements takes it on the view itself.
void focusView(HWND view, int32_t reason);
// What WebView2 does when nobody handles MoveFocusRequested: a tab-stop window of the app outside the view
// takes the focus (the first of them for NEXT, the last for PREVIOUS), or, with none, the focus cycles within
// the page. Names where it went.
std::string takeDefaultFocusMove(HWND view, int32_t reason);

} // namespace standin
