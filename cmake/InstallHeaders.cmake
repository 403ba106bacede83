# Installs the public headers of runtime/, qob/ and kivo/ under
# ${CMAKE_INSTALL_PREFIX}/${GULPO_HEADER_DESTINATION}, keeping their folders.
#
# A header is public when everything it includes is the C++ standard library
# (<string>, <cstdint>: no extension, no folder) or another public header of
# these layers. Anything else (a platform library's header such as
# <cairo.h>, a POSIX header, a private header) makes it private: it stays in
# the runtime's own sources, and an installed header never needs a path or a
# library that the installed package does not bring.
#
# Run by `cmake --install` (GULPO_SOURCE_DIR, GULPO_HEADER_DESTINATION set),
# or with -DGULPO_LIST_PRIVATE=ON -DGULPO_SOURCE_DIR=... -P to list the
# private headers.

cmake_policy(VERSION 3.25)

function(gulpo_header_includes file out_system out_local)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    set(system "")
    set(local "")
    foreach(line ${lines})
        if(line MATCHES "<([^>]+)>")
            list(APPEND system ${CMAKE_MATCH_1})
        elseif(line MATCHES "\"([^\"]+)\"")
            list(APPEND local ${CMAKE_MATCH_1})
        endif()
    endforeach()
    set(${out_system} ${system} PARENT_SCOPE)
    set(${out_local} ${local} PARENT_SCOPE)
endfunction()

# Gives the public headers, relative to the source folder.
function(gulpo_public_headers source_dir out)
    file(GLOB_RECURSE headers RELATIVE ${source_dir} ${source_dir}/runtime/*.h ${source_dir}/qob/*.h
         ${source_dir}/kivo/*.h)
    set(public "")
    foreach(header ${headers})
        gulpo_header_includes(${source_dir}/${header} system local)
        set(standard_only TRUE)
        foreach(name ${system})
            if(NOT name MATCHES "^[a-z_0-9]+$")
                set(standard_only FALSE)
            endif()
        endforeach()
        if(standard_only)
            list(APPEND public ${header})
            set(local_of_${header} ${local})
        endif()
    endforeach()
    # Drop headers that include a dropped (or unknown) one until none is left.
    set(changed TRUE)
    while(changed)
        set(changed FALSE)
        foreach(header ${public})
            foreach(included ${local_of_${header}})
                if(NOT included IN_LIST public)
                    list(REMOVE_ITEM public ${header})
                    set(changed TRUE)
                    break()
                endif()
            endforeach()
        endforeach()
    endwhile()
    set(${out} ${public} PARENT_SCOPE)
endfunction()

gulpo_public_headers(${GULPO_SOURCE_DIR} public)
if(GULPO_LIST_PRIVATE)
    file(GLOB_RECURSE all RELATIVE ${GULPO_SOURCE_DIR} ${GULPO_SOURCE_DIR}/runtime/*.h ${GULPO_SOURCE_DIR}/qob/*.h
         ${GULPO_SOURCE_DIR}/kivo/*.h)
    foreach(header ${all})
        if(NOT header IN_LIST public)
            message("${header}")
        endif()
    endforeach()
    return()
endif()
# Only the runtime has private headers: every header of the framework and the
# engine is for their users.
file(GLOB_RECURSE layers RELATIVE ${GULPO_SOURCE_DIR} ${GULPO_SOURCE_DIR}/qob/*.h ${GULPO_SOURCE_DIR}/kivo/*.h)
foreach(header ${layers})
    if(NOT header IN_LIST public)
        message(FATAL_ERROR "${header} includes a header that is not public (see cmake/InstallHeaders.cmake)")
    endif()
endforeach()
foreach(header ${public})
    get_filename_component(folder ${header} DIRECTORY)
    file(INSTALL ${GULPO_SOURCE_DIR}/${header}
         DESTINATION ${CMAKE_INSTALL_PREFIX}/${GULPO_HEADER_DESTINATION}/${folder})
endforeach()
