// What the process does when the C++ runtime has to give up: an exception nobody catches (the program catches
// none), or one of the library's own checks failing (a string past its maximum size, an allocation size that
// overflows, a position out of range).
//
// The library's defaults cost a third of the program and behave badly for a child process. Its terminate
// handler names the exception on standard error, which needs the whole demangler (some 45 KB), and then calls
// abort(), which in a GUI program shows msvcrt's "Runtime Error!" message box: a process nobody looks at
// would hang there, and its parent with it. Its check failures build an exception object with a message,
// which brings in the exception classes and a second, copy-on-write string implementation (some 55 KB), only
// for the exception to reach the terminate handler uncaught. Defining these functions here keeps the
// library's own out of the link; the outcome is the same as before minus the message box: the process ends at
// once.

#include <exception>
#include <new>
#include <string>

#include <windows.h>

namespace {
[[noreturn]] void endAtOnce() {
    // Nothing is written (standard error is not ours to use); the exit code is the one abort() gives.
    TerminateProcess(GetCurrentProcess(), 3);
    __builtin_unreachable();
}
} // namespace

namespace __gnu_cxx {
// Declared by the library (<cxxabi.h>) and installed by it as the terminate handler.
void __verbose_terminate_handler();
void __verbose_terminate_handler() { endAtOnce(); }
} // namespace __gnu_cxx

// Declared by the library (<bits/functexcept.h>); every container and string check throws through them.
namespace std {
void __throw_bad_alloc() { endAtOnce(); }
void __throw_bad_array_new_length() { endAtOnce(); }
void __throw_length_error(const char*) { endAtOnce(); }
void __throw_logic_error(const char*) { endAtOnce(); }
void __throw_out_of_range(const char*) { endAtOnce(); }
void __throw_out_of_range_fmt(const char*, ...) { endAtOnce(); }
void __throw_invalid_argument(const char*) { endAtOnce(); }
} // namespace std
