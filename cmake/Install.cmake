# What `cmake --install` puts where, in two components:
#   game  the game as a Debian package holds it: the binary, its asset library
#         in share/gulpo, the menu entry, icons, AppStream metainfo, man page
#   dev   the runtime, the framework and the engine as CMake packages:
#         find_package(Kivo) gives Kivo::kivo, which brings Qob::qob and
#         GulpoRuntime::runtime; public headers under include/gulpo
# and `make package` (CPack) makes the game's .deb (cmake/Package.cmake).

# Sanitizer and fuzzing builds link helpers into every target, and a web
# build is a site, not an install: none of them installs anything.
if(GULPO_SANITIZE OR GULPO_FUZZ OR EMSCRIPTEN)
    return()
endif()

set(GULPO_APP_ID org.gulpo.Gulpo)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)

# The game.
install(TARGETS gulpo_exe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
# The game looks for its library in ../share/gulpo beside a bin folder.
install(FILES ${CMAKE_BINARY_DIR}/gulpo/GulpoAssets.swg DESTINATION ${CMAKE_INSTALL_DATADIR}/gulpo COMPONENT game)
install(FILES ${packaging}/${GULPO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
configure_file(${packaging}/${GULPO_APP_ID}.metainfo.xml.in ${generated}/${GULPO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${generated}/${GULPO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)

# The icons are drawn from the shark's own pictures (tools/icons).
set(icon_sizes 48 128 256)
set(icons ${generated}/icons/gulpo.svg)
foreach(size ${icon_sizes})
    list(APPEND icons ${generated}/icons/gulpo-${size}.png)
endforeach()
file(GLOB shark_art CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/art/shark/*.svg)
add_custom_command(OUTPUT ${icons}
    COMMAND gulpo-icons --art ${PROJECT_SOURCE_DIR}/assets/art/shark --out ${generated}/icons --sizes ${icon_sizes}
    DEPENDS gulpo-icons ${shark_art} VERBATIM)
# Compressed as Debian keeps them: the man page and the change log.
configure_file(${packaging}/gulpo.6.in ${generated}/gulpo.6 @ONLY)
add_custom_command(OUTPUT ${generated}/gulpo.6.gz ${generated}/changelog.gz
    COMMAND gzip -9nfk ${generated}/gulpo.6
    COMMAND gzip -9nc ${packaging}/changelog > ${generated}/changelog.gz
    DEPENDS ${generated}/gulpo.6 ${packaging}/changelog VERBATIM)
add_custom_target(gulpo_packaging ALL DEPENDS ${icons} ${generated}/gulpo.6.gz ${generated}/changelog.gz)
foreach(size ${icon_sizes})
    install(FILES ${generated}/icons/gulpo-${size}.png RENAME gulpo.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT game)
endforeach()
install(FILES ${generated}/icons/gulpo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT game)
install(FILES ${generated}/gulpo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
install(FILES ${packaging}/copyright ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)

# The libraries: one CMake package each, GulpoRuntime, Qob and Kivo.
set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake)
include(CMakePackageConfigHelpers)
function(gulpo_install_package package library)
    install(TARGETS ${library} EXPORT ${package}Targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
    install(EXPORT ${package}Targets NAMESPACE ${package}:: DESTINATION ${config_dir}/${package} COMPONENT dev)
    configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/package/${package}Config.cmake.in
        ${generated}/${package}Config.cmake INSTALL_DESTINATION ${config_dir}/${package})
    write_basic_package_version_file(${generated}/${package}ConfigVersion.cmake COMPATIBILITY SameMajorVersion)
    install(FILES ${generated}/${package}Config.cmake ${generated}/${package}ConfigVersion.cmake
            DESTINATION ${config_dir}/${package} COMPONENT dev)
endfunction()

# The runtime's platform libraries are linked privately: an installed copy
# needs them to link, never their headers. Its package config finds them
# again by the same pkg-config modules.
set(GULPO_RUNTIME_DEPENDENCIES "")
foreach(lib ${GULPO_PLATFORM_LIBS})
    if(lib MATCHES "^PkgConfig::(.+)$")
        string(APPEND GULPO_RUNTIME_DEPENDENCIES
            "gulpo_runtime_module(${CMAKE_MATCH_1} ${${CMAKE_MATCH_1}_MODULE_NAME})\n")
    elseif(lib MATCHES "^([^:]+)::")
        string(APPEND GULPO_RUNTIME_DEPENDENCIES "find_dependency(${CMAKE_MATCH_1})\n")
    endif()
endforeach()
gulpo_install_package(GulpoRuntime runtime)
gulpo_install_package(Qob qob)
gulpo_install_package(Kivo kivo)

# Public headers only: which those are is worked out when installing
# (cmake/InstallHeaders.cmake), so a header changed since configuring counts.
install(CODE "set(GULPO_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
set(GULPO_HEADER_DESTINATION \"${CMAKE_INSTALL_INCLUDEDIR}/gulpo\")" COMPONENT dev)
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallHeaders.cmake COMPONENT dev)

include(${PROJECT_SOURCE_DIR}/cmake/Package.cmake)
