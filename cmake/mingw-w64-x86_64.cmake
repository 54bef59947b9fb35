# Cross-compiles for Windows x64 with Debian's MinGW-w64 (the posix thread model,
# which std::thread and std::mutex need). The libraries that Debian does not ship
# for MinGW are cross-built by scripts/install-windows-deps.sh into
# VESK_WINDOWS_PREFIX; everything is linked statically, so a module or program
# imports only Windows' own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VESK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VESK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VESK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VESK_MINGW_TRIPLE}-windres)

if(NOT VESK_WINDOWS_PREFIX)
    set(prefix /opt/vesk-windows)
    if(DEFINED ENV{VESK_WINDOWS_PREFIX})
        set(prefix "$ENV{VESK_WINDOWS_PREFIX}")
    endif()
    set(VESK_WINDOWS_PREFIX "${prefix}" CACHE PATH "Where scripts/install-windows-deps.sh put the cross-built libraries")
endif()
# try_compile projects read this file again; they must see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VESK_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${VESK_MINGW_TRIPLE} ${VESK_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_PREFIX_PATH ${VESK_WINDOWS_PREFIX})

# pkg-config reads the cross-built libraries' files, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${VESK_WINDOWS_PREFIX}/lib/pkgconfig:${VESK_WINDOWS_PREFIX}/share/pkgconfig:/usr/${VESK_MINGW_TRIPLE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "")

# JUCE's CMake package is host-independent (its juceaide helper runs on the build
# machine), so it is taken from the host's Debian package.
if(NOT JUCE_DIR)
    file(GLOB VESK_HOST_JUCE_DIRS /usr/lib/*/cmake/JUCE-* /usr/lib/cmake/JUCE-*)
    if(VESK_HOST_JUCE_DIRS)
        list(GET VESK_HOST_JUCE_DIRS 0 JUCE_DIR)
        set(JUCE_DIR "${JUCE_DIR}" CACHE PATH "JUCE's CMake package (host)")
    endif()
endif()

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
