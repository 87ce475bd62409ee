# kr_pack_archive(TARGET name DIR folder OUTPUT file.zip [STORE])
# Packs every file below DIR into the zip pack OUTPUT with the project's own packer (tools/pakpack): members
# named by their paths relative to DIR with '/', deflated (or all stored with STORE, so that a reader can
# serve them straight from the pack's bytes), no archive comment. The pack is remade whenever a file below
# DIR changes, is added or is removed; TARGET is the custom target that makes it.
function(kr_pack_archive)
  cmake_parse_arguments(P "STORE" "TARGET;DIR;OUTPUT" "" ${ARGN})
  if(NOT P_TARGET OR NOT P_DIR OR NOT P_OUTPUT)
    message(FATAL_ERROR "kr_pack_archive needs TARGET, DIR and OUTPUT")
  endif()
  file(GLOB_RECURSE _kr_pack_files CONFIGURE_DEPENDS ${P_DIR}/*)
  set(_kr_pack_method)
  if(P_STORE)
    set(_kr_pack_method --store)
  endif()
  add_custom_command(
    OUTPUT ${P_OUTPUT}
    COMMAND pakpack ${P_DIR} ${P_OUTPUT} ${_kr_pack_method}
    DEPENDS pakpack ${_kr_pack_files}
    COMMENT "Packing ${P_DIR} into ${P_OUTPUT}"
    VERBATIM)
  add_custom_target(${P_TARGET} DEPENDS ${P_OUTPUT})
endfunction()
