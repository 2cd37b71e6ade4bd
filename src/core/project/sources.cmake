target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/backup_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_lock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/working_copy.cpp)
