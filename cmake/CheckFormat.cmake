# cmake -DROOT=<source dir> -DCLANG_FORMAT=<clang-format> -P cmake/CheckFormat.cmake
# Fails, naming the files, when clang-format (with the tree's .clang-format)
# would change any C++ source. Without clang-format it says the check is
# skipped (CTest's SKIP_REGULAR_EXPRESSION counts it so). `make format` formats.
if(NOT CLANG_FORMAT)
    message("clang-format is not installed: the formatting check is skipped")
    return()
endif()
file(GLOB_RECURSE files RELATIVE ${ROOT}
     ${ROOT}/runtime/*.h ${ROOT}/runtime/*.cpp ${ROOT}/qob/*.h ${ROOT}/qob/*.cpp
     ${ROOT}/kivo/*.h ${ROOT}/kivo/*.cpp ${ROOT}/gulpo/*.h ${ROOT}/gulpo/*.cpp
     ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp ${ROOT}/examples/*.h ${ROOT}/examples/*.cpp
     ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp
     ${ROOT}/fuzz/*.h ${ROOT}/fuzz/*.cpp)
set(unformatted "")
foreach(file ${files})
    execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${file}
                    WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT rc EQUAL 0)
        list(APPEND unformatted ${file})
    endif()
endforeach()
if(unformatted)
    list(LENGTH unformatted count)
    list(JOIN unformatted "\n  " names)
    message(FATAL_ERROR "${count} file(s) are not formatted (run `make format`):\n  ${names}")
endif()
message("formatting: every source is formatted")
