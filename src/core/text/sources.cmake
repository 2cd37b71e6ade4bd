target_sources(varnelle_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/code_page.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/control_characters.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/language_tag.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/target_language.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/utf8.cpp)
