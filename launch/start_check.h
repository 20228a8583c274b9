#pragma once
// The start address's check, the same whenever the address comes: before the window exists in an ordinary
// start, or into a prepared one.

#include <string>

// True for an https address on an allowed host, recording whether it starts off the store. `host` is the
// host as the split left it (empty for an address that is no https address): a refused start names it, and
// the caller ends the checkout as a refused start, showing nothing.
bool acceptStartAddress(const std::wstring& address, std::wstring& host);
