# Writes the build identity header: the version and a digest of the files listed, one a line, in
# INPUTS (the core library's objects and the overlay's sources).
# Run as: cmake -D OUTPUT=FILE -D VERSION=V -D INPUTS=LIST_FILE -P build_id.cmake
file(STRINGS ${INPUTS} files)
list(SORT files)
set(digests "")
foreach(input IN LISTS files)
  file(SHA256 ${input} digest)
  string(APPEND digests "${digest}\n")
endforeach()
list(LENGTH files count)
if(count LESS 2)
  message(FATAL_ERROR "build identity: no inputs listed in ${INPUTS}")
endif()
string(SHA256 identity "${digests}")
string(SUBSTRING ${identity} 0 32 identity)
set(text "// Generated at build time: the identity of this build of the core library.\n#pragma once\n#define LUMO_BUILD_ID \"lumo-${VERSION}-${identity}\"\n")
# Rewritten only when it changes, so an unchanged core rebuilds nothing that depends on it.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE ${OUTPUT} "${text}")
endif()
