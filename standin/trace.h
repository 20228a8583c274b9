#pragma once
// The trace: one line per call the program makes into the stand-in, per event raised, per handler reference
// taken or dropped, and the objects still alive when the process ends. Format in standin/README.md.

#include <string>
#include <string_view>

namespace standin {

// Writes one line (a line feed is added) straight to the trace file; nothing is buffered, so a process that
// ends abruptly loses nothing. Without QUILLMOOR_STANDIN_TRACE nothing is written.
void traceLine(std::string_view line);

// An address or other text as it appears in a trace line: control characters and spaces written as \xNN, so
// every line splits on spaces (a backslash stays as it is); the empty text is ""; texts past 400 bytes are
// cut and end in "...".
std::string traceText(std::string_view text);

// "0x" and eight upper-case hexadecimal digits.
std::string traceHex(unsigned long value);

// A BOOL or bool: "1" or "0".
std::string traceFlag(bool value);

// An object or handler pointer: "set", or "(null)" for a null one.
std::string traceSet(const void* pointer);

} // namespace standin
