# The browser view under Wine: how the runtime is found, the start-up hops and the event handlers.
add_subdirectory(${PROJECT_SOURCE_DIR}/tests/browser ${CMAKE_BINARY_DIR}/tests/browser)

# Runtime discovery with a recording runtime of the tests' own; it uses a Wine prefix of its own for the
# registry rows, so the shared prefix never sees a registered runtime.
quillmoor_wine_test(wine.browser.discovery browser_discovery_test.py
  $<TARGET_FILE:quillmoor_test_runtime> $<TARGET_FILE:quillmoor_start_without_localappdata>
  ${CMAKE_CURRENT_BINARY_DIR}/browser-discovery)
set_tests_properties(wine.browser.discovery PROPERTIES TIMEOUT 600)

# The start-up and the roads of a checkout on the stand-in runtime.
if(TARGET quillmoor_standin)
  quillmoor_wine_test(wine.browser.roads browser_roads_test.py
    $<TARGET_FILE:quillmoor_standin> $<TARGET_FILE:quillmoor_start_without_localappdata>
    ${CMAKE_CURRENT_BINARY_DIR}/browser-roads)
  set_tests_properties(wine.browser.roads PROPERTIES TIMEOUT 600)
endif()
