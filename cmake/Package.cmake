# `make package`: the game's Debian package, gulpo_<version>_<arch>.deb, made
# by CPack from the game component alone (the libraries are for
# `cmake --install`). dpkg-shlibdeps works out its dependencies.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gulpo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Gulpo developers <gulpo@gulpo.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "letter and digit game for young children")
# The first line of the control file's description is the summary above.
set(CPACK_PACKAGE_DESCRIPTION "A friendly shark wants one letter or digit at a time. Children drag the
floating letters and digits into the shark: the right one is eaten, a wrong
one costs a coin. Eighteen levels earn stars and unlock the next, and the
progress is kept. Made for touch screens; a mouse plays as well.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# SDL and libepoxy open libEGL.so.1 and libGLESv2.so.2 with dlopen, so
# dpkg-shlibdeps cannot see them; libEGL then finds the GPU driver at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl1, libgles2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libegl-mesa0, libgl1-mesa-dri")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package/DebianGamesLayout.cmake)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};game;/")
include(CPack)
