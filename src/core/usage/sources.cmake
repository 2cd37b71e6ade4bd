target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ascii_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_references.cpp
  ${CMAKE_CURRENT_LIST_DIR}/constant_classifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/declare_stub.cpp
  ${CMAKE_CURRENT_LIST_DIR}/name_shape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pcode_references.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pe_imports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_usage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_arguments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_ordinals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sink_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/version_resource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x86_decoder.cpp)
