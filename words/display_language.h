#pragma once
// The languages Windows shows its own text in for the user, as BCP 47 tags, most preferred first: what the
// checkout speaks when the parent names no language.

#include <string>
#include <vector>

std::vector<std::wstring> displayLanguages();
