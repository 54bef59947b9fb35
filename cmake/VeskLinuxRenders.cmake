# Renders the cases of a cases file (tests/windows/render_cases.txt, or the suite's
# one per product) with the Linux build, for the Windows build's tests to compare
# with. Run as:
#   cmake -DRENDER=<Linux vesk-render> -DCASES=<cases file> -DOUT=<folder> [-DDIST=<folder>] -P VeskLinuxRenders.cmake
# OUT receives input.wav (the demo signal through the bypassed module, so that both
# platforms start from the same samples) and <case>.wav for each case. "@DIST@" in
# a case stands for the folder of the Linux suite's bundles.
# The policies of the project's CMake, so that "@DIST@" below stays text: under the
# old rules a quoted @VAR@ is replaced before string(REPLACE) sees it.
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

function(vesk_run_render)
    execute_process(COMMAND "${RENDER}" ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Linux render failed (${status}): ${RENDER} ${ARGN}\n${errors}")
    endif()
endfunction()

vesk_run_render(--bypass "${OUT}/input.wav")
file(STRINGS "${CASES}" lines REGEX "^[a-z0-9_]+:")
foreach(line IN LISTS lines)
    string(REGEX MATCH "^([a-z0-9_]+):(.*)$" matched "${line}")
    set(name "${CMAKE_MATCH_1}")
    string(REPLACE "@DIST@" "${DIST}" arguments "${CMAKE_MATCH_2}")
    separate_arguments(arguments UNIX_COMMAND "${arguments}")
    vesk_run_render(${arguments} "${OUT}/input.wav" "${OUT}/${name}.wav")
endforeach()
list(LENGTH lines count)
message(STATUS "Linux renders: ${count} cases in ${OUT}")
