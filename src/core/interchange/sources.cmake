target_sources(varnelle_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/exchange_document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exchange_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xliff12_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xliff20_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/po_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tmx_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_exchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_import.cpp
  ${CMAKE_CURRENT_LIST_DIR}/translation_memory.cpp)

# Translators' files are XML; pugixml parses and escapes them.
find_package(pugixml CONFIG QUIET)
if(TARGET pugixml::pugixml)
  target_link_libraries(varnelle_core PRIVATE pugixml::pugixml)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
  target_link_libraries(varnelle_core PRIVATE PkgConfig::PUGIXML)
endif()
