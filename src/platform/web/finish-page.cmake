# finish-page.cmake -- after the page is linked: its manifest and icons beside
# it, and the service worker, whose version is the digest of the page's three
# files, so that every build that changes them replaces the cached page.
#   cmake -DSOURCE=src/platform/web -DICONS=data/icons -DOUTPUT=build/web
#         -DPROJECT_VERSION=1.1 -P finish-page.cmake
set(digests "")
foreach(file index.html index.js index.wasm)
  file(SHA256 ${OUTPUT}/${file} digest)
  string(APPEND digests ${digest})
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING ${digest} 0 16 QUARVEL_WEB_VERSION)
configure_file(${SOURCE}/sw.js.in ${OUTPUT}/sw.js @ONLY)
configure_file(${SOURCE}/quarvel.webmanifest.in ${OUTPUT}/quarvel.webmanifest @ONLY)
file(COPY ${ICONS}/web/quarvel-192.png ${ICONS}/web/quarvel-512.png DESTINATION ${OUTPUT})
# The tab's icon, small.
configure_file(${ICONS}/hicolor/32x32/apps/quarvel.png ${OUTPUT}/quarvel-32.png COPYONLY)
