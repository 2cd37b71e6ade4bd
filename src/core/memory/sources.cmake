target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/similarity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/translation_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory_tmx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tmx_pieces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory_location.cpp)
