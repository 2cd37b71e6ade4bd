target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/file_digest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staged_file.cpp)
if(WIN32)
  # The Windows build uses xxHash's header-only form.
  find_path(XXHASH_INCLUDE_DIR xxhash.h REQUIRED)
  target_include_directories(varnelle_core PRIVATE ${XXHASH_INCLUDE_DIR})
  target_compile_definitions(varnelle_core PRIVATE XXH_INLINE_ALL)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
  target_link_libraries(varnelle_core PRIVATE PkgConfig::XXHASH)
endif()
