# Client code for Wayland protocols, generated from their XML by wayland-scanner at build time.
# wayland_client_protocol(TARGET XML) adds NAME-client-protocol.h (in the target's own include path)
# and NAME-protocol.c to TARGET, NAME being the XML's file name without .xml.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(WAYLAND_SCANNER_PATH wayland-scanner wayland_scanner)
find_program(WAYLAND_SCANNER NAMES wayland-scanner HINTS "${WAYLAND_SCANNER_PATH}" REQUIRED)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT WAYLAND_PROTOCOLS_DIR)
  message(FATAL_ERROR "wayland-protocols not found (Debian package wayland-protocols)")
endif()
set(WAYLAND_GENERATED_DIR ${CMAKE_BINARY_DIR}/wayland-protocols)

function(wayland_client_protocol target xml)
  get_filename_component(name ${xml} NAME_WE)
  set(header ${WAYLAND_GENERATED_DIR}/${name}-client-protocol.h)
  set(code ${WAYLAND_GENERATED_DIR}/${name}-protocol.c)
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${WAYLAND_GENERATED_DIR}
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
    DEPENDS ${xml} VERBATIM)
  add_custom_command(OUTPUT ${code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${WAYLAND_GENERATED_DIR}
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml} VERBATIM)
  target_sources(${target} PRIVATE ${header} ${code})
  target_include_directories(${target} PRIVATE ${WAYLAND_GENERATED_DIR})
endfunction()
