# Writes the site's service worker (lumo_sw.js) from its template: the list of files it keeps and
# the version, a digest of all of them, so any change to the page or the module is a new version.
#   cmake -DSITE=DIR -DKEPT="a;b;..." -DTEMPLATE=lumo_sw.js.in -DOUT=DIR/lumo_sw.js -P this file
set(digests "")
set(LUMO_SW_FILES "")
foreach(kept ${KEPT})
  file(SHA256 "${SITE}/${kept}" digest)
  string(APPEND digests "${kept} ${digest}\n")
  string(APPEND LUMO_SW_FILES "  '${kept}',\n")
endforeach()
string(SHA256 whole "${digests}")
string(SUBSTRING "${whole}" 0 16 LUMO_SW_VERSION)
configure_file("${TEMPLATE}" "${OUT}" @ONLY)
