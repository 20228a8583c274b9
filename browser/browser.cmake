# The browser view's Windows sources; browser/browser_view_win.cpp is already part of quillmoor_win.
target_sources(quillmoor_win PRIVATE
  ${PROJECT_SOURCE_DIR}/browser/browser_events_win.cpp
  ${PROJECT_SOURCE_DIR}/browser/runtime_loader_win.cpp
)
