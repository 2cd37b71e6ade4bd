target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/form_layout.cpp)
