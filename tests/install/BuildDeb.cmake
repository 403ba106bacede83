# Makes the game's Debian package from the build in BUILD_DIR with CPack into
# WORK (as WORK/gulpo.deb), checks its control fields and unpacks it into
# WORK/root with dpkg -x.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK} OUTPUT_QUIET
                RESULT_VARIABLE failed)
file(GLOB debs ${WORK}/gulpo_${VERSION}_*.deb)
if(failed OR NOT debs)
    message(FATAL_ERROR "CPack made no gulpo_${VERSION}_<arch>.deb")
endif()
file(RENAME ${debs} ${WORK}/gulpo.deb)
execute_process(COMMAND dpkg-deb --field ${WORK}/gulpo.deb Package Version Section Depends
                OUTPUT_VARIABLE fields RESULT_VARIABLE failed)
message("${fields}")
# dpkg-shlibdeps named the shared libraries the game links; the GL libraries
# that SDL and libepoxy open at run time are named by hand (a fresh system
# without them cannot open the game's window).
if(failed OR NOT fields MATCHES "Version: ${VERSION}" OR NOT fields MATCHES "Depends:.*libsdl2-2.0-0"
   OR NOT fields MATCHES "libc6" OR NOT fields MATCHES "Depends:.*libegl1" OR NOT fields MATCHES "Depends:.*libgles2")
    message(FATAL_ERROR "the package's control fields are not what they should be")
endif()
execute_process(COMMAND dpkg-deb -x ${WORK}/gulpo.deb ${WORK}/root RESULT_VARIABLE failed)
if(failed OR NOT EXISTS ${WORK}/root/usr/games/gulpo OR NOT EXISTS ${WORK}/root/usr/share/gulpo/GulpoAssets.swg)
    message(FATAL_ERROR "the unpacked package lacks the game or its library")
endif()
