# Command-line programs: the VST3 host that renders through the built bundle, and
# the in-process benchmarks.
file(GLOB VESK_HOST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/vesk-render/*.cpp)
list(FILTER VESK_HOST_SOURCES EXCLUDE REGEX ".*/main\\.cpp$")

# The host checks its input files, and --ir reads a response file, with the
# plug-in's own routines, taken from the shared plug-in library.
add_library(vesk_host STATIC ${VESK_HOST_SOURCES})
target_include_directories(vesk_host PUBLIC ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR})
target_link_libraries(vesk_host PUBLIC vesk_plugin)

add_executable(vesk-render ${PROJECT_SOURCE_DIR}/tools/vesk-render/main.cpp)
target_compile_definitions(vesk-render PRIVATE VESK_DEFAULT_BUNDLE="${VESK_RUNTIME_ROOT}${VESK_BUNDLE_PATH}")
target_link_libraries(vesk-render PRIVATE vesk_host)
add_dependencies(vesk-render VeskPlugin_VST3)
if(MINGW)
    target_link_options(vesk-render PRIVATE -municode) # its entry point is wmain
endif()
vesk_instrument(vesk_host vesk-render)

add_executable(vesk-bench ${PROJECT_SOURCE_DIR}/bench/bench_main.cpp ${PROJECT_SOURCE_DIR}/bench/cabinet_import.cpp)
target_link_libraries(vesk-bench PRIVATE vesk_plugin)

# The editor in a real window with its timers running (needs an X display).
add_executable(vesk-editor-bench ${PROJECT_SOURCE_DIR}/bench/editor_bench.cpp)
target_link_libraries(vesk-editor-bench PRIVATE vesk_plugin)

# An LV2 host built on the platform's own LV2 host library and nothing of ours, for
# checking the LV2 bundles against the VST3 ones.
if(VESK_LV2)
    pkg_check_modules(VESK_LV2_HOST REQUIRED IMPORTED_TARGET lilv-0 sndfile)
    pkg_check_modules(VESK_X11 REQUIRED IMPORTED_TARGET x11)
    add_executable(vesk-lv2-render
        ${PROJECT_SOURCE_DIR}/tools/vesk-lv2-render/main.cpp
        ${PROJECT_SOURCE_DIR}/tools/vesk-lv2-render/ui_session.cpp)
    target_link_libraries(vesk-lv2-render PRIVATE PkgConfig::VESK_LV2_HOST PkgConfig::VESK_X11 ${CMAKE_DL_LIBS})
    # --audio-thread-check counts what the plug-in's run does through the C library's
    # entry points, which the tool replaces for the whole process: every library must
    # find them in the executable. The sanitizers bring their own.
    if(VESK_SANITIZE OR VESK_TSAN)
        target_sources(vesk-lv2-render PRIVATE ${PROJECT_SOURCE_DIR}/tools/vesk-lv2-render/audio_thread_watch_none.cpp)
    else()
        target_sources(vesk-lv2-render PRIVATE ${PROJECT_SOURCE_DIR}/tools/vesk-lv2-render/audio_thread_watch.cpp)
        set_target_properties(vesk-lv2-render PROPERTIES ENABLE_EXPORTS ON)
    endif()
endif()
