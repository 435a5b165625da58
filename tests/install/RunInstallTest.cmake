# Driven by ctest: install, configure the consumer with find_package, build and run it; then
# compile it again with the flags pkg-config gives.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "command failed (${rc}): ${ARGN}\n${out}\n${err}")
    endif()
    set(LAST_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/consumer -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run(${WORK_DIR}/consumer/zorv-consumer ${WORK_DIR}/consumer.log)
if(NOT LAST_OUTPUT MATCHES "Zorv 1\\.7\\.4 \\(Vintrel\\)")
    message(FATAL_ERROR "unexpected consumer output: ${LAST_OUTPUT}")
endif()

find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
    file(GLOB pcdirs ${prefix}/lib*/pkgconfig ${prefix}/lib/*/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "${pcdirs}")
    run(${PKG_CONFIG} --cflags --libs zorv)
    string(STRIP "${LAST_OUTPUT}" pcflags)
    separate_arguments(pcflags UNIX_COMMAND "${pcflags}")
    file(GLOB libdir LIST_DIRECTORIES true ${prefix}/lib*)
    separate_arguments(extra UNIX_COMMAND "${EXTRA_FLAGS}")
    run(c++ -std=c++17 ${extra} ${SOURCE_DIR}/main.cpp ${pcflags} -Wl,-rpath,${libdir} -o ${WORK_DIR}/pc-consumer)
    run(${WORK_DIR}/pc-consumer ${WORK_DIR}/pc-consumer.log)
endif()
