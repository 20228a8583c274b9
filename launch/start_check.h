#pragma once
// The start address's check, the same whenever the address comes: before the window exists in an ordinary
// start, or into a prepared one.

#include <string>

// True for an https address on an allowed host, recording whether it starts off the store. Otherwise writes
// "BLOCKED <host>" (the host as split, empty for an address that is no https address) and gives false; the
// caller ends with the failed-checkout code and shows nothing.
bool acceptStartAddress(const std::wstring& address);
