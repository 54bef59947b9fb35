# Checks a Windows VST3 module as a host's loader sees it: every DLL it imports is
# one of Windows' own (present in a clean Wine prefix's system folder, so nothing of
# the MinGW runtime or a codec library has to travel with it), and it exports the
# three VST3 entry points and nothing else. Run as:
#   cmake -DOBJDUMP=<objdump> -DMODULE=<module> -DSYSTEM=<system32 folder> -P VeskCheckWindowsModule.cmake
cmake_minimum_required(VERSION 3.22)
execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${MODULE}")
endif()

file(GLOB system_files RELATIVE "${SYSTEM}" "${SYSTEM}/*.dll")
string(TOLOWER "${system_files}" system_files)
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
set(foreign "")
foreach(entry IN LISTS imports)
    string(REPLACE "DLL Name: " "" dll "${entry}")
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST system_files)
        list(APPEND foreign "${dll}")
    endif()
endforeach()

# The export table lists one "[ordinal] name" line per exported name. Brackets
# would confuse CMake's lists, so they go first.
string(REPLACE "[" "<" dump "${dump}")
string(REPLACE "]" ">" dump "${dump}")
string(REGEX MATCH "<Ordinal/Name Pointer> Table[^\n]*\n(([ \t]+<[ 0-9]+>[^\n]*\n)*)" table "${dump}")
string(REGEX MATCHALL ">[ \t]+[A-Za-z_][A-Za-z0-9_@]*" names "${CMAKE_MATCH_1}")
list(TRANSFORM names REPLACE "^>[ \t]+" "")
list(SORT names)
string(REPLACE ";" " " exported "${names}")

if(foreign OR NOT exported STREQUAL "ExitDll GetPluginFactory InitDll")
    message(FATAL_ERROR "${MODULE}:\n  imports outside Windows: ${foreign}\n  exports: ${exported}")
endif()
list(LENGTH imports count)
message(STATUS "${MODULE}: ${count} Windows DLLs imported; exports ${exported}")
