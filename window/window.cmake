# The host window's Windows sources, and the program's manifest and version resource.
enable_language(RC)

target_sources(quillmoor_win PRIVATE ${PROJECT_SOURCE_DIR}/window/message_loop_win.cpp)

# The version numbers come from the project, so the resource never disagrees with the build.
set(quillmoor_version_numbers
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
target_sources(quillmoor-checkout PRIVATE ${PROJECT_SOURCE_DIR}/window/quillmoor-checkout.rc)
set_source_files_properties(${PROJECT_SOURCE_DIR}/window/quillmoor-checkout.rc PROPERTIES
  COMPILE_DEFINITIONS "QUILLMOOR_VERSION_NUMBERS=${quillmoor_version_numbers};QUILLMOOR_VERSION_DOTTED=${PROJECT_VERSION}"
  OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/window/quillmoor-checkout.manifest)
