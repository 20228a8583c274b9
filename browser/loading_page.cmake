# The built-in loading page. Included from the top-level CMakeLists.txt.
#
# The readable page and the logo are turned into a one-line document at build
# time; see cmake/EmbedLoadingPage.cmake for the joining rule. Edit
# browser/loading_page.html or regenerate browser/logo.png with
# scripts/make-logo.mjs, never the generated files.

set(_quillmoor_loading_page_gen_dir "${CMAKE_BINARY_DIR}/generated/browser")

# The exact document the program embeds, for tests that load it in a browser.
set(QUILLMOOR_LOADING_PAGE_HTML "${_quillmoor_loading_page_gen_dir}/loading_page.html")

add_custom_command(
  OUTPUT
    "${_quillmoor_loading_page_gen_dir}/loading_page_html.inc"
    "${QUILLMOOR_LOADING_PAGE_HTML}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${_quillmoor_loading_page_gen_dir}"
  COMMAND "${CMAKE_COMMAND}"
    "-DHTML_IN=${PROJECT_SOURCE_DIR}/browser/loading_page.html"
    "-DPNG_IN=${PROJECT_SOURCE_DIR}/browser/logo.png"
    "-DHTML_OUT=${QUILLMOOR_LOADING_PAGE_HTML}"
    "-DINC_OUT=${_quillmoor_loading_page_gen_dir}/loading_page_html.inc"
    -P "${PROJECT_SOURCE_DIR}/cmake/EmbedLoadingPage.cmake"
  DEPENDS
    "${PROJECT_SOURCE_DIR}/browser/loading_page.html"
    "${PROJECT_SOURCE_DIR}/browser/logo.png"
    "${PROJECT_SOURCE_DIR}/cmake/EmbedLoadingPage.cmake"
  COMMENT "Embedding the loading page"
  VERBATIM)

# One target owns the generating rule (listing its outputs in two targets
# lets parallel builds run it twice at once); everything else depends on it.
add_custom_target(quillmoor_loading_page_html ALL
  DEPENDS
    "${_quillmoor_loading_page_gen_dir}/loading_page_html.inc"
    "${QUILLMOOR_LOADING_PAGE_HTML}")

add_library(quillmoor_loading_page STATIC
  "${PROJECT_SOURCE_DIR}/browser/loading_page.cpp"
  "${PROJECT_SOURCE_DIR}/browser/loading_page.h")
add_dependencies(quillmoor_loading_page quillmoor_loading_page_html)
set_source_files_properties("${PROJECT_SOURCE_DIR}/browser/loading_page.cpp"
  PROPERTIES OBJECT_DEPENDS "${_quillmoor_loading_page_gen_dir}/loading_page_html.inc")
target_include_directories(quillmoor_loading_page
  PUBLIC "${PROJECT_SOURCE_DIR}"
  PRIVATE "${CMAKE_BINARY_DIR}/generated")
target_compile_features(quillmoor_loading_page PUBLIC cxx_std_20)
