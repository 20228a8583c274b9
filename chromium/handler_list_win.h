#pragma once
// The program's handlers of one event: a registration's token is its place in the list, so removing one
// leaves a gap and every other token stays good.

#include <vector>

#include <wrl/client.h>

#include "webview2/webview2.h"

namespace chromium {

template <class Handler> using HandlerList = std::vector<Microsoft::WRL::ComPtr<Handler>>;

template <class Handler>
HRESULT addHandler(HandlerList<Handler>& list, Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr)
        return E_INVALIDARG;
    list.emplace_back(handler);
    token->value = static_cast<INT64>(list.size());
    return S_OK;
}

template <class Handler> HRESULT removeHandler(HandlerList<Handler>& list, EventRegistrationToken token) {
    if (token.value < 1 || token.value > static_cast<INT64>(list.size()))
        return E_INVALIDARG;
    list[static_cast<size_t>(token.value - 1)].Reset();
    return S_OK;
}

// Runs over a copy: a handler may add or remove handlers of the same event.
template <class Handler, class Sender, class Args>
void invokeHandlers(const HandlerList<Handler>& list, Sender* sender, Args* args) {
    for (auto handlers = list; auto& handler : handlers)
        if (handler)
            handler->Invoke(sender, args);
}

} // namespace chromium
