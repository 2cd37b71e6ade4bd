target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/control_bounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control_fit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fit_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_extent.cpp)
