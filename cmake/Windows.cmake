# The Windows program and everything that only exists on Windows.

# Every Windows program in the build is static and imports only Windows' own DLLs, so the checkout runs on a
# bare machine and nothing can be planted beside it in place of a runtime DLL.
add_link_options(-static -static-libgcc -static-libstdc++)
add_compile_definitions(UNICODE _UNICODE WINVER=0x0601 _WIN32_WINNT=0x0601)
# One section per function and datum, so the linker can drop what the program never calls (see below).
add_compile_options(-ffunction-sections -fdata-sections)
target_compile_options(quillmoor_pure PRIVATE -ffunction-sections -fdata-sections)
target_compile_options(quillmoor_loading_page PRIVATE -ffunction-sections -fdata-sections)
if(QUILLMOOR_WEBVIEW2_SDK)
  add_compile_definitions(QUILLMOOR_WEBVIEW2_SDK)
  include_directories(BEFORE SYSTEM ${QUILLMOOR_WEBVIEW2_SDK})
endif()

# Tests run Windows programs through this wrapper: one Wine prefix per build tree, quiet, with a display.
set(QUILLMOOR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${PROJECT_SOURCE_DIR}/scripts/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# Windows-side code shared by the program and its Windows tests.
add_library(quillmoor_win STATIC
  launch/start_address_win.cpp
  report/status_win.cpp
  report/utf8_win.cpp
  window/host_window_win.cpp
  browser/browser_view_win.cpp
)
# CommandLineToArgvW comes from shcore, where shell32's export of it forwards to (Windows 8.1 and later, and
# Wine): the same function without loading the whole shell, which costs a megabyte of working set.
target_link_libraries(quillmoor_win PUBLIC quillmoor_pure ole32 shcore user32 gdi32)
target_include_directories(quillmoor_win PUBLIC ${PROJECT_SOURCE_DIR})

add_executable(quillmoor-checkout WIN32 launch/main_win.cpp)
target_link_libraries(quillmoor-checkout PRIVATE quillmoor_win)
target_link_options(quillmoor-checkout PRIVATE -municode)
# Size: the program ships stripped, with every unreferenced function and datum dropped, the C++ runtime's
# terminate handler (and the demangler it drags in) replaced, and a link map for bench/ to say what is left.
target_sources(quillmoor-checkout PRIVATE launch/terminate_win.cpp)
target_link_options(quillmoor-checkout PRIVATE -Wl,--gc-sections -s
                    -Wl,-Map=${CMAKE_BINARY_DIR}/quillmoor-checkout.map)

# Each subsystem adds its Windows sources and resources here.
include(${PROJECT_SOURCE_DIR}/window/window.cmake OPTIONAL)
include(${PROJECT_SOURCE_DIR}/browser/browser.cmake OPTIONAL)
if(EXISTS ${PROJECT_SOURCE_DIR}/standin/CMakeLists.txt)
  add_subdirectory(standin)
endif()
include(${PROJECT_SOURCE_DIR}/examples/examples.cmake OPTIONAL)
