# Windows: what Explorer, the taskbar and the file properties show of the two executables (an
# icon and version details, compiled in with windres), and the workbench started as a window
# program with its manifest (per-monitor DPI awareness, the common controls, UTF-8 as the
# process code page: the engine converts with explicit code pages, so this only makes the
# narrow strings the C runtime and Qt hand the system UTF-8, as the program holds them).
if(NOT WIN32)
  return()
endif()
enable_language(RC)

find_program(VARNELLE_ICOTOOL icotool)
if(NOT VARNELLE_ICOTOOL OR NOT VARNELLE_RSVG_CONVERT)
  message(FATAL_ERROR "icotool (Debian: icoutils) and rsvg-convert (librsvg2-bin) are needed to "
    "make the Windows executables' icon")
endif()

# The program icon: several sizes in one .ico, the largest stored as PNG.
set(VARNELLE_ICO_DIR ${CMAKE_BINARY_DIR}/windows_icon)
file(MAKE_DIRECTORY ${VARNELLE_ICO_DIR})
set(VARNELLE_ICO ${VARNELLE_ICO_DIR}/varnelle.ico CACHE INTERNAL "")
set(app_svg ${CMAKE_SOURCE_DIR}/data/icons/pen_paper.svg)
set(ico_pngs)
varnelle_render_svg(${app_svg} ${VARNELLE_ICO_DIR} ico_pngs 16 24 32 48 256)
list(POP_BACK ico_pngs large)
add_custom_command(OUTPUT ${VARNELLE_ICO}
  COMMAND ${VARNELLE_ICOTOOL} --create --output=${VARNELLE_ICO} ${ico_pngs} --raw=${large}
  DEPENDS ${ico_pngs} ${large} VERBATIM)
add_custom_target(varnelle_windows_icon DEPENDS ${VARNELLE_ICO})

file(STRINGS ${CMAKE_SOURCE_DIR}/src/core/common/version.hpp text_line
  REGEX "^#define VARNELLE_VERSION_TEXT ")
string(REGEX MATCH "\"([^\"]*)\"" _ "${text_line}")
set(VARNELLE_VERSION_TEXT "${VARNELLE_VERSION}${CMAKE_MATCH_1}")

# Compiles the icon, the version details and, when a manifest is given, the manifest into
# TARGET, whose file is FILE and which is described as DESCRIPTION.
function(varnelle_windows_resources target file description manifest)
  set(VARNELLE_RC_FILE ${file})
  set(VARNELLE_RC_DESCRIPTION ${description})
  set(VARNELLE_RC_MANIFEST "")
  set(depends ${VARNELLE_ICO})
  if(manifest)
    set(generated ${CMAKE_BINARY_DIR}/windows_resources/${target}.manifest)
    configure_file(${manifest} ${generated} @ONLY)
    set(VARNELLE_RC_MANIFEST "1 24 \"${generated}\"")
    list(APPEND depends ${generated})
  endif()
  set(rc ${CMAKE_BINARY_DIR}/windows_resources/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/resources.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target}
    PROPERTIES OBJECT_DEPENDS "${depends}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} varnelle_windows_icon)
endfunction()

varnelle_windows_resources(varnelle-cli varnelle-cli.exe "Varnelle 命令行工具" "")
if(TARGET varnelle)
  varnelle_windows_resources(varnelle varnelle.exe "Varnelle 汉化工作台"
    ${CMAKE_SOURCE_DIR}/packaging/windows/varnelle.manifest.in)
  # Started from Explorer, a window program opens no console beside it.
  set_target_properties(varnelle PROPERTIES WIN32_EXECUTABLE ON)
endif()
