# The workbench's icons as PNG, rendered from the SVG sources in data/icons at build time, in
# the resource ":/icons/raster" (icons_raster) of varnelle_gui_lib: a Qt without SVG support
# (the Windows build's) draws them all the same. Each icon comes at the sizes the interface
# uses (16 px tables and toolbar, 24 px side buttons, 32 and 48 px) and at twice those for
# high-DPI screens; icons.cpp takes them before the SVG.
find_program(VARNELLE_RSVG_CONVERT rsvg-convert)
file(GLOB VARNELLE_ICON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/icons/*.svg)
set(VARNELLE_ICON_SIZES 16 24 32 48 64 96)
set(VARNELLE_RASTER_ICON_DIR ${CMAKE_BINARY_DIR}/raster_icons)
file(MAKE_DIRECTORY ${VARNELLE_RASTER_ICON_DIR})

# Renders SVG at each size in SIZES to OUT_DIR/<name>-<size>.png and appends the files to the
# variable named by OUTPUTS.
function(varnelle_render_svg svg out_dir outputs)
  get_filename_component(name ${svg} NAME_WE)
  set(files)
  set(commands)
  foreach(size ${ARGN})
    set(png ${out_dir}/${name}-${size}.png)
    list(APPEND files ${png})
    list(APPEND commands COMMAND ${VARNELLE_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg})
  endforeach()
  add_custom_command(OUTPUT ${files} ${commands} DEPENDS ${svg} VERBATIM)
  set(${outputs} ${${outputs}} ${files} PARENT_SCOPE)
endfunction()

set(VARNELLE_RASTER_ICONS)
set(entries "")
if(VARNELLE_RSVG_CONVERT AND TARGET varnelle_gui_lib)
  foreach(svg ${VARNELLE_ICON_SOURCES})
    varnelle_render_svg(${svg} ${VARNELLE_RASTER_ICON_DIR} VARNELLE_RASTER_ICONS ${VARNELLE_ICON_SIZES})
  endforeach()
  foreach(png ${VARNELLE_RASTER_ICONS})
    get_filename_component(file ${png} NAME)
    string(APPEND entries "  <file>${file}</file>\n")
  endforeach()
elseif(WIN32 AND NOT VARNELLE_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (Debian: librsvg2-bin) is needed: the Windows build draws "
    "the icons from PNG files made of data/icons/*.svg")
elseif(NOT VARNELLE_RSVG_CONVERT)
  message(STATUS "rsvg-convert not found: the workbench draws its icons from SVG")
endif()

if(NOT TARGET varnelle_gui_lib)
  return()
endif()
# An empty resource when there is nothing to render keeps the icons' loader the same.
set(qrc ${VARNELLE_RASTER_ICON_DIR}/icons_raster.qrc)
file(CONFIGURE OUTPUT ${qrc}
  CONTENT "<RCC>\n<qresource prefix=\"/icons/raster\">\n${entries}</qresource>\n</RCC>\n")
set(qrc_cpp ${VARNELLE_RASTER_ICON_DIR}/qrc_icons_raster.cpp)
add_custom_command(OUTPUT ${qrc_cpp}
  COMMAND Qt6::rcc --name icons_raster --no-compress --output ${qrc_cpp} ${qrc}
  DEPENDS ${qrc} ${VARNELLE_RASTER_ICONS} Qt6::rcc VERBATIM)
# The library lives in another folder: a target here runs the rule, and the source's
# properties are set where the library is.
add_custom_target(varnelle_raster_icons DEPENDS ${qrc_cpp})
set_source_files_properties(${qrc_cpp} TARGET_DIRECTORY varnelle_gui_lib
  PROPERTIES SKIP_AUTOGEN ON GENERATED ON)
target_sources(varnelle_gui_lib PRIVATE ${qrc_cpp})
add_dependencies(varnelle_gui_lib varnelle_raster_icons)
if(VARNELLE_RASTER_ICONS)
  set(VARNELLE_HAS_RASTER_ICONS 1)
else()
  set(VARNELLE_HAS_RASTER_ICONS 0)
endif()
