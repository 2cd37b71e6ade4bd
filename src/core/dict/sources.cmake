target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dictionary_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dictionary_match.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dictionary_pass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dictionary_export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dictionary_translation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pseudo_translation.cpp)
