# Turns Debian's Hershey stroke data into a C++ source compiled into the core library.
#
# font_embed is a host tool: it links libhersheyfont and runs at build time only, so neither it
# nor the Hershey library ends up in liblumo.
find_path(HERSHEY_INCLUDE_DIR hersheyfont.h REQUIRED)
find_library(HERSHEY_LIBRARY hersheyfont REQUIRED)

add_executable(font_embed ${CMAKE_SOURCE_DIR}/tools/build/font_embed.cpp)
target_include_directories(font_embed PRIVATE ${CMAKE_SOURCE_DIR} ${HERSHEY_INCLUDE_DIR})
target_link_libraries(font_embed PRIVATE lumo_flags)
target_link_libraries(font_embed PRIVATE ${HERSHEY_LIBRARY})

set(LUMO_FONT_OUTPUT ${CMAKE_BINARY_DIR}/generated/stroke_fonts.cpp)
add_custom_command(
  OUTPUT ${LUMO_FONT_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND font_embed ${LUMO_FONT_OUTPUT}
          rowmans SmallStrokes 2
          rowmant TriplexStrokes 1
          gothiceng GothicStrokes 4
  DEPENDS font_embed
  COMMENT "Embedding the Hershey stroke fonts"
  VERBATIM)
set(LUMO_FONT_SOURCES ${LUMO_FONT_OUTPUT})
