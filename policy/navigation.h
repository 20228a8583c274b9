#pragma once
// The navigation decision: every address the view is about to open, or that a page asks to open in a new
// window, is allowed or refused here, and the status lines that go with each outcome are written here.

#include <string>
#include <string_view>

// The blank page: always allowed, and what a pop-up opened without an address asks for.
inline constexpr std::wstring_view blankPage = L"about:blank";

// Reads the address of the page the view shows now into `address`. False when there is no view, the platform
// call fails or it gives no text.
using ShownPageReader = bool (*)(std::wstring& address);

struct NavigationRequest {
    std::wstring_view address; // empty when the platform gave none
    bool isRedirected = false;
    bool isUserInitiated = false;
    // Asked only when the excursion rule needs the page shown; null: no page is shown.
    ShownPageReader readShownPage = nullptr;
};

// True allows, false refuses. A completion address ends the checkout as paid and never returns.
// Writes at most one status line.
bool decideNavigation(const NavigationRequest& request);

// Ends an excursion once the view has loaded a page on an allowed host.
void endExcursionIfAllowed(std::wstring_view source);
