// parseLaunchOptions on arbitrary argument lists (NUL-separated): no crash, an accepted list holds only
// option names at the name positions, and any language tag gives words of the table.

#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "launch/command_line.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::wstring text = addressFrom(data, size);
    std::vector<std::wstring> args{L"quillmoor-checkout.exe"};
    std::wstring current;
    for (wchar_t c : text) {
        if (c == L'\0') {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    args.push_back(current);
    std::vector<const wchar_t*> argv;
    for (const std::wstring& arg : args)
        argv.push_back(arg.c_str());

    LaunchOptions options;
    bool ok = parseLaunchOptions(static_cast<int>(argv.size()), argv.data(), options);
    bool wellFormed = (args.size() - 1) % 2 == 0;
    for (std::size_t i = 1; i < args.size(); i += 2) {
        std::wstring_view name = args[i];
        wellFormed =
            wellFormed && (name == L"--title" || name == L"--parent" || name == L"--auto-close-ms" ||
                           name == L"--prepare-ms" || name == L"--language" || name == L"--parent-window");
    }
    if (ok != wellFormed)
        std::abort();
    // Whatever the language's tag, its words are a row of the table.
    std::span<const Words> languages = everyLanguage();
    if (options.words != nullptr &&
        (options.words < languages.data() || options.words >= languages.data() + languages.size()))
        std::abort();
    return 0;
}
