# Installs the build in BUILD_DIR into PREFIX (emptied first) and checks that
# the game's files are where a desktop looks for them, valid.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cmake --install failed")
endif()
foreach(file bin/gulpo share/gulpo/GulpoAssets.swg share/applications/org.gulpo.Gulpo.desktop
        share/metainfo/org.gulpo.Gulpo.metainfo.xml share/man/man6/gulpo.6.gz
        share/icons/hicolor/48x48/apps/gulpo.png share/icons/hicolor/128x128/apps/gulpo.png
        share/icons/hicolor/256x256/apps/gulpo.png share/icons/hicolor/scalable/apps/gulpo.svg)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "${file} is not installed")
    endif()
endforeach()
# Nothing beside the binary: the game must find its library in share/gulpo.
file(GLOB beside ${PREFIX}/bin/*)
if(NOT beside STREQUAL "${PREFIX}/bin/gulpo")
    message(FATAL_ERROR "bin/ holds more than the game: ${beside}")
endif()
# Each icon is a square of its folder's size.
foreach(size 48 128 256)
    file(READ ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/gulpo.png header LIMIT 24 HEX)
    string(SUBSTRING ${header} 32 16 dimensions)
    math(EXPR expected "(${size} << 32) | ${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" expected ${expected})
    string(LENGTH ${expected} length)
    math(EXPR pad "16 - ${length}")
    string(REPEAT 0 ${pad} zeros)
    if(NOT dimensions STREQUAL "${zeros}${expected}")
        message(FATAL_ERROR "the ${size} pixel icon is not ${size}x${size} (PNG header ${header})")
    endif()
endforeach()

# The menu entry starts the installed binary and shows the installed icon.
file(STRINGS ${PREFIX}/share/applications/org.gulpo.Gulpo.desktop entry)
if(NOT "Exec=gulpo" IN_LIST entry OR NOT "Icon=gulpo" IN_LIST entry)
    message(FATAL_ERROR "the desktop entry does not start gulpo with the gulpo icon: ${entry}")
endif()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${PREFIX}/share/applications/org.gulpo.Gulpo.desktop
                RESULT_VARIABLE invalid)
if(invalid)
    message(FATAL_ERROR "desktop-file-validate refuses the desktop entry")
endif()
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
    execute_process(COMMAND ${APPSTREAMCLI} validate --no-net ${PREFIX}/share/metainfo/org.gulpo.Gulpo.metainfo.xml
                    RESULT_VARIABLE invalid)
    if(invalid)
        message(FATAL_ERROR "appstreamcli refuses the metainfo file")
    endif()
endif()
