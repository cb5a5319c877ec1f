# The native PNG writer's libraries for the module: zlib and libpng built from the sources of the
# releases the native build links, which scripts/web.sh fetches from Debian and passes in as
# LUMO_ZLIB_SOURCE_DIR and LUMO_PNG_SOURCE_DIR. They are built as Debian builds them for amd64
# (zlib with UNALIGNED_OK; libpng's own default configuration, told the zlib version it is built
# with), so the same frame deflates to the same bytes as in lumo-capture's pictures. Their code is
# compiled untouched and without our warnings.
set(LUMO_ZLIB_SOURCE_DIR "" CACHE PATH "the unpacked source of Debian's zlib (see scripts/web.sh)")
set(LUMO_PNG_SOURCE_DIR "" CACHE PATH "the unpacked source of Debian's libpng (see scripts/web.sh)")
if(NOT EXISTS "${LUMO_ZLIB_SOURCE_DIR}/deflate.c" OR NOT EXISTS "${LUMO_PNG_SOURCE_DIR}/pngwrite.c")
  message(FATAL_ERROR "LUMO_ZLIB_SOURCE_DIR and LUMO_PNG_SOURCE_DIR must name the zlib and libpng "
    "sources (see scripts/web.sh)")
endif()

add_library(lumo_web_zlib STATIC
  ${LUMO_ZLIB_SOURCE_DIR}/adler32.c ${LUMO_ZLIB_SOURCE_DIR}/compress.c
  ${LUMO_ZLIB_SOURCE_DIR}/crc32.c ${LUMO_ZLIB_SOURCE_DIR}/deflate.c
  ${LUMO_ZLIB_SOURCE_DIR}/infback.c ${LUMO_ZLIB_SOURCE_DIR}/inffast.c
  ${LUMO_ZLIB_SOURCE_DIR}/inflate.c ${LUMO_ZLIB_SOURCE_DIR}/inftrees.c
  ${LUMO_ZLIB_SOURCE_DIR}/trees.c ${LUMO_ZLIB_SOURCE_DIR}/uncompr.c
  ${LUMO_ZLIB_SOURCE_DIR}/zutil.c)
target_compile_options(lumo_web_zlib PRIVATE -O2 -w)
target_compile_definitions(lumo_web_zlib PRIVATE UNALIGNED_OK HAVE_UNISTD_H)
target_include_directories(lumo_web_zlib PUBLIC ${LUMO_ZLIB_SOURCE_DIR})

set(LUMO_PNG_CONFIG_DIR ${CMAKE_BINARY_DIR}/generated/libpng)
file(READ ${LUMO_PNG_SOURCE_DIR}/scripts/pnglibconf.h.prebuilt LUMO_PNG_CONFIG)
file(STRINGS ${LUMO_ZLIB_SOURCE_DIR}/zlib.h LUMO_ZLIB_VERNUM_LINE REGEX "#define ZLIB_VERNUM ")
string(REGEX MATCH "0x[0-9a-fA-F]+" LUMO_ZLIB_VERNUM "${LUMO_ZLIB_VERNUM_LINE}")
string(REGEX REPLACE "#define PNG_ZLIB_VERNUM [^\n]*" "#define PNG_ZLIB_VERNUM ${LUMO_ZLIB_VERNUM}"
  LUMO_PNG_CONFIG "${LUMO_PNG_CONFIG}")
file(CONFIGURE OUTPUT ${LUMO_PNG_CONFIG_DIR}/pnglibconf.h CONTENT "${LUMO_PNG_CONFIG}" @ONLY)
add_library(lumo_web_png STATIC
  ${LUMO_PNG_SOURCE_DIR}/png.c ${LUMO_PNG_SOURCE_DIR}/pngerror.c
  ${LUMO_PNG_SOURCE_DIR}/pngget.c ${LUMO_PNG_SOURCE_DIR}/pngmem.c
  ${LUMO_PNG_SOURCE_DIR}/pngpread.c ${LUMO_PNG_SOURCE_DIR}/pngread.c
  ${LUMO_PNG_SOURCE_DIR}/pngrio.c ${LUMO_PNG_SOURCE_DIR}/pngrtran.c
  ${LUMO_PNG_SOURCE_DIR}/pngrutil.c ${LUMO_PNG_SOURCE_DIR}/pngset.c
  ${LUMO_PNG_SOURCE_DIR}/pngtrans.c ${LUMO_PNG_SOURCE_DIR}/pngwio.c
  ${LUMO_PNG_SOURCE_DIR}/pngwrite.c ${LUMO_PNG_SOURCE_DIR}/pngwtran.c
  ${LUMO_PNG_SOURCE_DIR}/pngwutil.c)
target_compile_options(lumo_web_png PRIVATE -O2 -w)
target_include_directories(lumo_web_png PUBLIC ${LUMO_PNG_SOURCE_DIR} ${LUMO_PNG_CONFIG_DIR})
target_link_libraries(lumo_web_png PUBLIC lumo_web_zlib)
