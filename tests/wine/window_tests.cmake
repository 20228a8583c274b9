# The host window under Wine, as a person and another program see it. Each suite has its own Wine prefix and
# a private X display it starts and stops itself: one changes the prefix's DPI, the other clicks at screen
# coordinates and types, and neither may meet another suite's window.
add_subdirectory(${PROJECT_SOURCE_DIR}/tests/probe ${CMAKE_BINARY_DIR}/tests/probe)

function(quillmoor_window_test name script prefix)
  add_test(NAME ${name}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/${script}
            ${CMAKE_BINARY_DIR}/wine-run ${QUILLMOOR_WINDOW_APP} $<TARGET_FILE:quillmoor_probe>
            ${CMAKE_BINARY_DIR}/${prefix} ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT "PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()

quillmoor_window_test(wine.window.geometry window_geometry_test.py wineprefix-dpi
  ${CMAKE_CURRENT_BINARY_DIR}/window-screenshots)
quillmoor_window_test(wine.window.close window_close_test.py wineprefix-window)

# The class, fonts, colours and browser view bounds, checked inside a process running the real window code.
add_test(NAME wine.window.inside COMMAND quillmoor_host_window_inside)
set_tests_properties(wine.window.inside PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED wine_session)
