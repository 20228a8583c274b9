#pragma once
// The browser area a person sees: a child window of the program's window, at the controller's bounds, showing
// the address of the page and the page's links as buttons.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

struct ViewLink {
    std::string target;
    std::string label;
};

// What the view reports back: a link pressed by a person, and a key that WebView2 counts as an accelerator.
struct ViewListener {
    void (*linkPressed)(HWND view, const std::string& target);
    void (*acceleratorKey)(HWND view, int32_t kind, uint32_t virtualKey);
};

HWND createView(HWND parent, ViewListener listener);
void showPage(HWND view, const std::string& address, const std::vector<ViewLink>& links);
void showZoom(HWND view, double zoom);

} // namespace standin
