# Examples built with the Windows program: a parent application that starts the checkout.
enable_testing()
add_subdirectory(${PROJECT_SOURCE_DIR}/examples ${CMAKE_BINARY_DIR}/examples)
