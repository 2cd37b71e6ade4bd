target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/backup_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_digest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_lock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staged_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/working_copy.cpp)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
target_link_libraries(varnelle_core PRIVATE PkgConfig::XXHASH)
