# The extended-precision cosine and sine tables of the polygons and the circular motion, written
# by a host tool at build time and compiled into the core library (see effects/common/turn_tables.h).
add_executable(turn_tables ${CMAKE_SOURCE_DIR}/tools/build/turn_tables.cpp)
target_include_directories(turn_tables PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(turn_tables PRIVATE lumo_flags)

set(LUMO_TURN_TABLE_OUTPUT ${CMAKE_BINARY_DIR}/generated/turn_tables.cpp)
add_custom_command(
  OUTPUT ${LUMO_TURN_TABLE_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND turn_tables ${LUMO_TURN_TABLE_OUTPUT}
  DEPENDS turn_tables
  COMMENT "Tabling the extended-precision cosines and sines"
  VERBATIM)
set(LUMO_TURN_TABLE_SOURCES ${LUMO_TURN_TABLE_OUTPUT})
