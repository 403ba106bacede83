# The game for the browser (`make web`): qob, kivo and gulpo as they are,
# on the runtime's web backend (runtime/web/), linked with emscripten into
# one static site in <build>/site/. Only Debian's emscripten and header-only
# Debian packages (nlohmann-json, stb) are used: nothing is downloaded.
set(GULPO_WEB_FLAGS -fexceptions)
add_compile_options(${GULPO_WEB_FLAGS})
add_link_options(${GULPO_WEB_FLAGS})

# Header-only libraries from the system's include folder, one folder each,
# so that the system's other headers stay out of the browser build.
set(WEB_INCLUDE ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${WEB_INCLUDE})
foreach(dir nlohmann stb)
    if(NOT EXISTS ${WEB_INCLUDE}/${dir})
        file(CREATE_LINK /usr/include/${dir} ${WEB_INCLUDE}/${dir} SYMBOLIC)
    endif()
endforeach()
add_library(web_system_headers INTERFACE)
target_include_directories(web_system_headers SYSTEM INTERFACE ${WEB_INCLUDE}
                           ${PROJECT_SOURCE_DIR}/runtime/web/include)
add_library(nlohmann_json::nlohmann_json ALIAS web_system_headers)
set(GULPO_PLATFORM_LIBS web_system_headers)

include(cmake/Helpers.cmake)
set(SITE ${CMAKE_BINARY_DIR}/site)
add_subdirectory(runtime)
add_subdirectory(qob)
add_subdirectory(kivo)
add_subdirectory(gulpo)
add_subdirectory(runtime/web/site)
add_subdirectory(tests/web/probe)
