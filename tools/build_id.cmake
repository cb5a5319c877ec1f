# Writes the build identity header: the version and a digest of the core library's objects.
# Run as: cmake -D OUTPUT=FILE -D VERSION=V -D OBJECTS=a.o;b.o;... -P build_id.cmake
set(digests "")
list(SORT OBJECTS)
foreach(object IN LISTS OBJECTS)
  file(SHA256 ${object} digest)
  string(APPEND digests "${digest}\n")
endforeach()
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
