target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/term_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glossary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glossary_tbx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glossary_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/term_index.cpp
  ${CMAKE_CURRENT_LIST_DIR}/term_check.cpp)
