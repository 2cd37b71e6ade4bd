target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/project_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_merge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_store.cpp)
find_package(SQLite3 REQUIRED)
target_link_libraries(varnelle_core PRIVATE SQLite::SQLite3)
