target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/add_char_pass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adjust_font_pass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control_bounds_pass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_edit_plan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_placement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/patch_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/patch_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/patched_forms_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/restore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/working_copy_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_ascii_pass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_unicode_pass.cpp)
