target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/auto_balance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/balance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edits_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/repetitions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/translation_limits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/translation_stats.cpp)
