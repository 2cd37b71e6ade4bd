target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/output_guard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_checks.cpp)
