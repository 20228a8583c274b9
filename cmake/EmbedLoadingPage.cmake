# Turns the readable loading page (browser/loading_page.html) into the one-line
# document the program shows, with the logo (an SVG) inlined as a base64 data URL.
#
#   cmake -DHTML_IN=<loading_page.html> -DLOGO_IN=<logo.svg>
#         -DHTML_OUT=<one-line .html> -DINC_OUT=<C++ fragment .inc>
#         -P cmake/EmbedLoadingPage.cmake
#
# Joining rule: every line break is removed together with the spaces and tabs
# around it, i.e. each line is trimmed and the lines are concatenated with
# nothing in between. The readable source is written so that this cannot
# change its meaning: no line break where a space is significant, and every
# JavaScript statement ends with ';'.
#
# HTML_OUT receives the document byte for byte (no trailing newline) so tests
# can load exactly what the program embeds. INC_OUT receives the same text as
# a wide string literal split by literal concatenation, meant to be #included
# as the initializer of a wchar_t array.

cmake_minimum_required(VERSION 3.25)

foreach(var HTML_IN LOGO_IN HTML_OUT INC_OUT)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "EmbedLoadingPage: -D${var}=... is required")
  endif()
endforeach()

set(placeholder "@LOGO_SVG_BASE64@")

# --- The logo: the vector itself, an SVG whose root element is 168x168 (the page
# draws it at 120 CSS px; the size is the one it has when nothing scales it).
file(READ "${LOGO_IN}" logo_text)
if(NOT logo_text MATCHES "^<svg[ \t\r\n>]")
  message(FATAL_ERROR "EmbedLoadingPage: ${LOGO_IN} is not an SVG file (it must start with <svg)")
endif()
string(REGEX MATCH "^<svg[^>]*>" logo_root "${logo_text}")
string(REGEX MATCH "[ \t\r\n]width=\"([^\"]*)\"" _ "${logo_root}")
set(logo_width "${CMAKE_MATCH_1}")
string(REGEX MATCH "[ \t\r\n]height=\"([^\"]*)\"" _ "${logo_root}")
set(logo_height "${CMAKE_MATCH_1}")
if(NOT logo_width STREQUAL "168" OR NOT logo_height STREQUAL "168")
  message(FATAL_ERROR
    "EmbedLoadingPage: ${LOGO_IN} is ${logo_width}x${logo_height}, the logo must be 168x168")
endif()
file(READ "${LOGO_IN}" logo_hex HEX)
string(LENGTH "${logo_hex}" logo_hex_len)

# --- Base64 of the whole file (RFC 4648 alphabet, '=' padding), three bytes
# (six hex digits) at a time.
set(b64_alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
math(EXPR logo_size "${logo_hex_len} / 2")
math(EXPR full_groups "${logo_size} / 3")
math(EXPR tail_bytes "${logo_size} % 3")
set(b64 "")
math(EXPR full_groups_end "${full_groups} * 6")
set(pos 0)
while(pos LESS full_groups_end)
  string(SUBSTRING "${logo_hex}" ${pos} 6 six)
  math(EXPR n "0x${six}")
  math(EXPR i0 "(${n} >> 18) & 63")
  math(EXPR i1 "(${n} >> 12) & 63")
  math(EXPR i2 "(${n} >> 6) & 63")
  math(EXPR i3 "${n} & 63")
  string(SUBSTRING "${b64_alphabet}" ${i0} 1 c0)
  string(SUBSTRING "${b64_alphabet}" ${i1} 1 c1)
  string(SUBSTRING "${b64_alphabet}" ${i2} 1 c2)
  string(SUBSTRING "${b64_alphabet}" ${i3} 1 c3)
  string(APPEND b64 "${c0}${c1}${c2}${c3}")
  math(EXPR pos "${pos} + 6")
endwhile()
if(tail_bytes GREATER 0)
  string(SUBSTRING "${logo_hex}" ${pos} -1 rest)
  if(tail_bytes EQUAL 1)
    math(EXPR n "0x${rest} << 16")
  else()
    math(EXPR n "0x${rest} << 8")
  endif()
  math(EXPR i0 "(${n} >> 18) & 63")
  math(EXPR i1 "(${n} >> 12) & 63")
  math(EXPR i2 "(${n} >> 6) & 63")
  string(SUBSTRING "${b64_alphabet}" ${i0} 1 c0)
  string(SUBSTRING "${b64_alphabet}" ${i1} 1 c1)
  if(tail_bytes EQUAL 1)
    string(APPEND b64 "${c0}${c1}==")
  else()
    string(SUBSTRING "${b64_alphabet}" ${i2} 1 c2)
    string(APPEND b64 "${c0}${c1}${c2}=")
  endif()
endif()

# --- The document.
file(READ "${HTML_IN}" html)
string(FIND "${html}" "${placeholder}" first_placeholder)
string(FIND "${html}" "${placeholder}" last_placeholder REVERSE)
if(first_placeholder EQUAL -1)
  message(FATAL_ERROR "EmbedLoadingPage: ${HTML_IN} has no ${placeholder} placeholder")
endif()
if(NOT first_placeholder EQUAL last_placeholder)
  message(FATAL_ERROR "EmbedLoadingPage: ${HTML_IN} has more than one ${placeholder} placeholder")
endif()

# The character class holds a space, a tab and a carriage return, so CRLF
# checkouts join the same way as LF ones.
string(REGEX REPLACE "[ \t\r]*\n[ \t\r]*" "" html "${html}")
string(STRIP "${html}" html)
string(REPLACE "${placeholder}" "${b64}" html "${html}")

# --- Only printable ASCII may remain: the program holds the text as UTF-16
# code units one-to-one, and anything below 0x20 (a stray CR, a tab) would
# be a line break or a control character in what must be a single line.
# Checked on the bytes, since CMake regexes cannot name byte ranges.
string(HEX "${html}" html_bytes)
string(REGEX MATCHALL ".." html_byte_list "${html_bytes}")
set(bad_bytes ${html_byte_list})
list(FILTER bad_bytes INCLUDE REGEX "^([0-1].|7f|[89a-f].)$")
if(bad_bytes)
  list(GET bad_bytes 0 first_bad)
  list(FIND html_byte_list "${first_bad}" first_bad_at)
  if(first_bad STREQUAL "0a" OR first_bad STREQUAL "0d")
    set(what "a line break")
  elseif(first_bad MATCHES "^[89a-f]")
    set(what "a non-ASCII byte")
  else()
    set(what "a control character")
  endif()
  message(FATAL_ERROR
    "EmbedLoadingPage: the joined document contains ${what} (0x${first_bad}) "
    "at byte ${first_bad_at}; it must be one line of printable ASCII")
endif()

# --- The C++ fragment. Chunks are cut from the raw text before escaping so an
# escape sequence is never split across two literals.
set(chunk_size 80)
string(LENGTH "${html}" html_len)
set(inc "// Generated by cmake/EmbedLoadingPage.cmake from ${HTML_IN}; do not edit.\n")
set(pos 0)
while(pos LESS html_len)
  string(SUBSTRING "${html}" ${pos} ${chunk_size} piece)
  string(REPLACE "\\" "\\\\" piece "${piece}")
  string(REPLACE "\"" "\\\"" piece "${piece}")
  string(APPEND inc "L\"${piece}\"\n")
  math(EXPR pos "${pos} + ${chunk_size}")
endwhile()

file(WRITE "${HTML_OUT}" "${html}")
file(WRITE "${INC_OUT}" "${inc}")
