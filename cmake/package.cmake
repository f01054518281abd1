# The Debian packages, made by CPack: `make package` writes
# build/release/quarvel_<version>_<arch>.deb, libquarvel1_... and libquarvel-dev_....

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quarvel developers")
set(CPACK_PACKAGE_CONTACT "Quarvel developers <quarvel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive fractal landscape generator")
# The extended description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quarvel grows a 512 x 512 height map by midpoint displacement from a seed,
lowers it to a water level and renders it in perspective in a 320 x 200,
256-colour picture: a quick view, flat polygons or Gouraud-shaded full
detail, by day with shadows or by night with stars. Everything is done from
the keyboard on a control panel, in a window that keeps the 4:3 look of the
monitors of its day. The same seed and settings always give the same picture,
byte for byte.
.
quarvel-render makes the pictures and height maps from the command line, and
quarvel-headless replays a session from a key script.")
# Not "games": Debian keeps those in /usr/games, and this is a picture maker.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/quarvel/")
# Dependencies from the libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories as Debian wants them, whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
# One package per component: quarvel holds the programs and their files
# (the Unspecified component), libquarvel1 the shared library, libquarvel-dev
# the header, the static library, the pkg-config file and the CMake package,
# and python3-quarvel the Python module, when it is built.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified library development)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME quarvel)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libquarvel${QUARVEL_SOVERSION})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "fractal landscape generator as a C library
libquarvel grows Quarvel's height maps and renders its pictures for other
programs, through a C API: many scenes at once, each the same bytes as the
quarvel program would make.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libquarvel-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libquarvel${QUARVEL_SOVERSION} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "fractal landscape generator as a C library (development files)
The header, the static library, the pkg-config file and the CMake package
for building programs on libquarvel.")
# The library's shlibs file and its ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# (CPack still writes postinst and postrm scripts calling ldconfig, which
# lintian warns of; the trigger is what Debian asks for.)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/deb/triggers)
if(TARGET quarvel_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-quarvel)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # The libraries the module links come from dpkg-shlibdeps; the interpreter
  # it was built for and NumPy from here.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${QUARVEL_PYTHON_DEPENDS}")
  # CPack puts the project's summary line above it.
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "This package holds quarvel, Quarvel for Python 3: a Scene with every
setting of quarvel-render as a keyword, its 512 x 512 height map and its
320 x 200 pictures as NumPy arrays, PNG and picture files with the same
bytes as quarvel-render writes, flights, and threads that render many
scenes at once.")
endif()
include(CPack)
