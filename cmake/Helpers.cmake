# gulpo_library(name [DEPS ...]): a static library of every .cpp under the
# current folder, so new files join the build without editing CMake.
function(gulpo_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(ex ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
    endforeach()
    # Includes name the layer's folder ("kivo/KivoUtils.h"): the source tree
    # here, include/gulpo of an installed copy (cmake/Install.cmake).
    set(includes $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/gulpo>)
    if(NOT sources)
        # A layer with no code yet still carries its dependencies.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${includes})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        target_compile_features(${name} INTERFACE cxx_std_20)
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${includes})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    # The headers are C++20, for whoever includes them.
    target_compile_features(${name} PUBLIC cxx_std_20)
endfunction()

# gulpo_tests(folder LIBS ...): one test executable per *Test.cpp file under
# tests/<folder>, each registered with CTest test by test. Tests run headless
# (offscreen video, dummy audio) whether started by CTest or by hand.
function(gulpo_tests folder)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*Test.cpp)
    foreach(file ${files})
        file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${file})
        string(REGEX REPLACE "\\.cpp$" "" exe ${rel})
        string(REPLACE "/" "_" exe "test_${exe}")
        add_executable(${exe} ${file})
        # testsupport brings main(), which also sets up the headless environment.
        target_link_libraries(${exe} PRIVATE ${ARG_LIBS} testsupport GTest::gtest GTest::gmock)
        gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST
            WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endforeach()
endfunction()

# gulpo_subdirectories([EXCLUDE name...]): add every direct sub-folder that
# has a CMakeLists.txt, but those named.
function(gulpo_subdirectories)
    cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child ${children})
        get_filename_component(name ${child} NAME)
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt AND NOT name IN_LIST ARG_EXCLUDE)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# gulpo_program_test(NAME name [EXIT code] [OUTPUT regex...] [NO_OUTPUT regex...]
#                    [PIXELS file:x,y=RRGGBB...] COMMAND program args...): runs a
# whole program headless through program-check, so its exit code counts as
# well as what it printed (and did not print) and the pixels of the
# screenshots it wrote.
function(gulpo_program_test)
    cmake_parse_arguments(ARG "" "NAME;EXIT" "OUTPUT;NO_OUTPUT;PIXELS;COMMAND" ${ARGN})
    if(NOT DEFINED ARG_EXIT)
        set(ARG_EXIT 0)
    endif()
    set(checks --exit ${ARG_EXIT})
    foreach(pattern ${ARG_OUTPUT})
        list(APPEND checks --output ${pattern})
    endforeach()
    foreach(pattern ${ARG_NO_OUTPUT})
        list(APPEND checks --no-output ${pattern})
    endforeach()
    foreach(pixel ${ARG_PIXELS})
        list(APPEND checks --pixel ${pixel})
    endforeach()
    add_test(NAME ${ARG_NAME} COMMAND program-check ${checks} -- ${ARG_COMMAND})
    set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endfunction()
