# Appends the overlay trailer to a freshly linked LUMO87.OVR: the module's length, the build
# identity and a SHA-256 of everything before the digest. The overlay manager checks it before the
# loader sees the file; pc/overlay_file.h holds the same layout.
# Run as: cmake -D MODULE=FILE (-D IDENTITY=ID | -D IDENTITY_HEADER=build_id.h) -P overlay_trailer.cmake
if(NOT IDENTITY)
  file(STRINGS ${IDENTITY_HEADER} line REGEX "#define LUMO_BUILD_ID ")
  string(REGEX REPLACE ".*LUMO_BUILD_ID \"([^\"]*)\".*" "\\1" IDENTITY "${line}")
endif()
string(LENGTH "${IDENTITY}" identityLength)
if(identityLength EQUAL 0 OR identityLength GREATER 64)
  message(FATAL_ERROR "overlay trailer: the build identity \"${IDENTITY}\" must be 1 to 64 characters")
endif()
file(SIZE ${MODULE} size)
file(READ ${MODULE} tail OFFSET 0 LIMIT 4 HEX)
if(NOT tail STREQUAL "7f454c46")
  message(FATAL_ERROR "overlay trailer: ${MODULE} is not an ELF file")
endif()
string(LENGTH "${size}" digits)
math(EXPR zeros "20 - ${digits}")
string(REPEAT "0" ${zeros} padding)
math(EXPR blanks "64 - ${identityLength}")
string(REPEAT " " ${blanks} identityPadding)
file(APPEND ${MODULE}
  "\nLUMO87.OVR overlay trailer 1\nsize ${padding}${size}\nidentity ${IDENTITY}${identityPadding}\nsha256 ")
file(SHA256 ${MODULE} digest)
file(APPEND ${MODULE} "${digest}\n")
