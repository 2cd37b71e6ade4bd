target_sources(varnelle_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/text_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layout_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/consistency_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_report.cpp)
