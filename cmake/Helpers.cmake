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

# gulpo_tests(folder LIBS ...): one test program, test_<folder>, of every
# *Test.cpp file under tests/<folder> (a new file joins it by itself), each
# test registered with CTest under its own name. One program per layer keeps
# the links few: a change to one library relinks a handful of programs, not
# one per test file. CTest still starts every test in a process of its own,
# so tests do not share state. Tests run headless (offscreen video, dummy
# audio) whether started by CTest or by hand.
function(gulpo_tests folder)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*Test.cpp)
    set(exe test_${folder})
    add_executable(${exe} ${files})
    # testsupport brings main(), which also sets up the headless environment.
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS} testsupport GTest::gtest GTest::gmock)
    # Listing a program's tests starts the whole layer's program: allow for a
    # loaded machine.
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# gulpo_test_file(folder/File.cpp [DEFINES ...] [LIBS ...] [DEPENDS ...]):
# what one test file of tests/ needs beyond its layer's libraries: compile
# definitions of its own (programs it starts, files it reads), libraries for
# its layer's test program, and targets built before it. Nothing happens when
# the file does not exist.
function(gulpo_test_file file)
    cmake_parse_arguments(ARG "" "" "DEFINES;LIBS;DEPENDS" ${ARGN})
    set(path ${PROJECT_SOURCE_DIR}/tests/${file})
    if(NOT EXISTS ${path})
        return()
    endif()
    string(REGEX REPLACE "/.*" "" folder ${file})
    set(exe test_${folder})
    if(ARG_DEFINES)
        set_property(SOURCE ${path} TARGET_DIRECTORY ${exe} APPEND PROPERTY COMPILE_DEFINITIONS ${ARG_DEFINES})
    endif()
    if(ARG_LIBS)
        target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
    endif()
    if(ARG_DEPENDS)
        add_dependencies(${exe} ${ARG_DEPENDS})
    endif()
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
