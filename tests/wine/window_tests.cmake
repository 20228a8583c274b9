# The host window under Wine, as a person and another program see it. Each suite has its own Wine prefix and
# X display: one changes the prefix's DPI, the other clicks at screen coordinates and types, and neither may
# meet another suite's window.
add_subdirectory(${PROJECT_SOURCE_DIR}/tests/probe ${CMAKE_BINARY_DIR}/tests/probe)

function(quillmoor_window_test name script prefix display)
  add_test(NAME ${name}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/${script}
            ${CMAKE_BINARY_DIR}/wine-run ${QUILLMOOR_WINDOW_APP} $<TARGET_FILE:quillmoor_probe>
            ${CMAKE_BINARY_DIR}/${prefix} ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900
    ENVIRONMENT "PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR};QUILLMOOR_XVFB_DISPLAY=${display}")
endfunction()

quillmoor_window_test(wine.window.geometry window_geometry_test.py wineprefix-dpi 98
  ${CMAKE_CURRENT_BINARY_DIR}/window-screenshots ${PROJECT_SOURCE_DIR})
quillmoor_window_test(wine.window.close window_close_test.py wineprefix-window 99 ${PROJECT_SOURCE_DIR})

# The class, fonts, colours and browser view bounds, checked inside a process running the real window code.
add_test(NAME wine.window.inside COMMAND quillmoor_host_window_inside)
set_tests_properties(wine.window.inside PROPERTIES TIMEOUT 120)
