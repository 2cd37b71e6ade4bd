target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/font_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_strings_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unicode_strings_scan.cpp)
