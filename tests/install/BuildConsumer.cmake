# Configures and builds SOURCE (a project of its own) in BINARY against the
# package installed in PREFIX, and nothing else of this repository.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_BUILD_TYPE=Release
                        -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${PREFIX}
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "the consumer does not configure against ${PREFIX}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "the consumer does not build against ${PREFIX}")
endif()
