# finish-page.cmake -- after the page is linked: its manifest and icons beside
# it, and the service worker, whose version is the digest of all it caches,
# so that every build that changes one of them replaces the cached page.
#   cmake -DSOURCE=src/platform/web -DICONS=data/icons -DOUTPUT=build/web
#         -DPROJECT_VERSION=1.1 -P finish-page.cmake
set(digests "")
foreach(file ${OUTPUT}/index.html ${OUTPUT}/index.js ${OUTPUT}/index.wasm ${SOURCE}/quarvel.webmanifest.in
        ${ICONS}/web/quarvel-192.png ${ICONS}/web/quarvel-512.png ${ICONS}/hicolor/32x32/apps/quarvel.png)
  file(SHA256 ${file} digest)
  string(APPEND digests ${digest})
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING ${digest} 0 16 QUARVEL_WEB_VERSION)
configure_file(${SOURCE}/sw.js.in ${OUTPUT}/sw.js @ONLY)
configure_file(${SOURCE}/quarvel.webmanifest.in ${OUTPUT}/quarvel.webmanifest @ONLY)
file(COPY ${ICONS}/web/quarvel-192.png ${ICONS}/web/quarvel-512.png DESTINATION ${OUTPUT})
# The tab's icon, small.
configure_file(${ICONS}/hicolor/32x32/apps/quarvel.png ${OUTPUT}/quarvel-32.png COPYONLY)
