# What the native build (the top CMakeLists.txt) and the browser build (web/CMakeLists.txt) share:
# the version, the source lists of the core, the overlaid sequences and the command line, and the
# build identity. Both builds include this file, so a new folder of effects or a change in how the
# identity is worked out reaches both at once and the two cannot disagree about which sources make
# up the show.

set(LUMO_VERSION 1.0.0)

# Sets, in the caller's scope, absolute paths under ROOT:
#   LUMO_CORE_SOURCES     kernel, emulated PC, framework, effects and the show, without
#                         pc/build_identity.cpp (compiled after the identity is known)
#   LUMO_OVERLAY_SOURCES  the five overlaid sequences
#   LUMO_OVERLAY_FILES    their sources and headers, which take part in the build identity
#   LUMO_OPTIONS_SOURCES  the command line both programs share, with its key scripts and items
#   LUMO_OPTIONS_HOST_SOURCES  the host files the command line needs besides the core
function(lumo_collect_sources root)
  file(GLOB core CONFIGURE_DEPENDS
    ${root}/kernel/*.cpp ${root}/pc/*.cpp ${root}/framework/*.cpp ${root}/effects/*/*.cpp
    ${root}/show/*.cpp)
  list(REMOVE_ITEM core ${root}/pc/build_identity.cpp)
  file(GLOB overlay CONFIGURE_DEPENDS ${root}/overlay/*.cpp)
  file(GLOB overlay_files CONFIGURE_DEPENDS ${root}/overlay/*.cpp ${root}/overlay/*.h)
  set(LUMO_CORE_SOURCES ${core} PARENT_SCOPE)
  set(LUMO_OVERLAY_SOURCES ${overlay} PARENT_SCOPE)
  set(LUMO_OVERLAY_FILES ${overlay_files} PARENT_SCOPE)
  set(LUMO_OPTIONS_SOURCES ${root}/app/capture/options.cpp ${root}/app/capture/key_script.cpp
    ${root}/app/capture/text_output.cpp
    ${root}/app/capture/span.cpp PARENT_SCOPE)
  # The monitor models come with the command line: its --monitor names them.
  set(LUMO_OPTIONS_HOST_SOURCES ${root}/host/video_format.cpp ${root}/host/window_keys.cpp
    ${root}/host/monitor.cpp ${root}/host/monitor_crt.cpp ${root}/host/scaler.cpp
    ${root}/host/ega_colour.cpp
    PARENT_SCOPE)
endfunction()

# The build identity: a digest of the core's compiled objects (those of OBJECTS_TARGET) and of the
# overlay's sources, so it changes with every change of the code and the overlay module of another
# build is told apart from this one's. (The overlay's own objects cannot take part: they are
# compiled with it.) Writes ${CMAKE_BINARY_DIR}/generated/build_id.h and adds TARGET, which makes
# it; sets LUMO_BUILD_ID_HEADER in the caller's scope.
function(lumo_build_identity target objects_target root)
  set(header ${CMAKE_BINARY_DIR}/generated/build_id.h)
  set(inputs ${CMAKE_BINARY_DIR}/generated/build_id_inputs.txt)
  file(GLOB overlay_files CONFIGURE_DEPENDS ${root}/overlay/*.cpp ${root}/overlay/*.h)
  list(JOIN overlay_files "\n" overlay_lines)
  file(GENERATE OUTPUT ${inputs}
    CONTENT "$<JOIN:$<TARGET_OBJECTS:${objects_target}>,\n>\n${overlay_lines}\n")
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -D OUTPUT=${header} -D VERSION=${LUMO_VERSION}
            -D INPUTS=${inputs} -P ${root}/tools/build/build_id.cmake
    DEPENDS ${objects_target} $<TARGET_OBJECTS:${objects_target}> ${overlay_files}
            ${inputs} ${root}/tools/build/build_id.cmake
    COMMENT "Working out the build identity"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${header})
  set(LUMO_BUILD_ID_HEADER ${header} PARENT_SCOPE)
endfunction()
