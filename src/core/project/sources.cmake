target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/file_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_paths.cpp)
