target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/activex_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/byte_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deep_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_blob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_data_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_edits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pe_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/property_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vb_header.cpp)
