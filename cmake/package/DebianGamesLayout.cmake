# Run by CPack between installing into its staging folder and packaging:
# Debian keeps the programs of the games section in /usr/games. The game
# finds its library from there as from bin/ (../share/gulpo).
cmake_policy(VERSION 3.25)
file(GLOB_RECURSE binaries ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr/bin/gulpo ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/gulpo)
foreach(binary ${binaries})
    get_filename_component(usr ${binary} DIRECTORY)
    get_filename_component(usr ${usr} DIRECTORY)
    file(MAKE_DIRECTORY ${usr}/games)
    file(RENAME ${binary} ${usr}/games/gulpo)
    file(GLOB left ${usr}/bin/*)
    if(NOT left)
        file(REMOVE_RECURSE ${usr}/bin)
    endif()
endforeach()
if(NOT binaries)
    message(FATAL_ERROR "no usr/bin/gulpo under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
