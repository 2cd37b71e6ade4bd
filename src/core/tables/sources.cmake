target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cells.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/length_flag.cpp)
