# Tests. The JUCE-free library's tests always build (also under the sanitizers);
# the plug-in, editor and command-line host tests need the JUCE targets.
find_package(GTest REQUIRED)
include(GoogleTest)

# Natively each test case is a CTest test of its own. Under Wine each process start
# costs a good part of a second, so a cross build runs each program once, all its
# cases in one process, after the Wine prefix has been made.
if(CMAKE_CROSSCOMPILING)
    add_test(NAME wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --prepare)
    set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix)
endif()
# vesk_register_tests(TARGET [EXCLUDE_ON_WINDOWS PATTERN...])
function(vesk_register_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" EXCLUDE_ON_WINDOWS)
    if(CMAKE_CROSSCOMPILING)
        set(filter "")
        if(arg_EXCLUDE_ON_WINDOWS)
            list(JOIN arg_EXCLUDE_ON_WINDOWS ":" excluded)
            set(filter --gtest_filter=-${excluded})
        endif()
        add_test(NAME ${target} COMMAND ${target} ${filter})
        set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine_prefix)
    else()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST)
    endif()
endfunction()

# Cases that measure our routines against glibc's maths as the reference of
# accuracy. Windows' C library is itself more than a hundred ulps off in places
# (its sine, cosine and tangent of large arguments, its arc cosine near 1), so
# these hold only on Linux.
set(VESK_GLIBC_CASES
    EngineMaths.DoublesStayWithinTheirBoundsOverDenseGrids)

file(GLOB VESK_CORE_TEST_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/catalog/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/engines/*/*.cpp)

add_executable(vesk_core_tests ${VESK_CORE_TEST_SOURCES})
target_include_directories(vesk_core_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(vesk_core_tests PRIVATE vesk_core GTest::gtest GTest::gtest_main)
vesk_instrument(vesk_core_tests)
vesk_register_tests(vesk_core_tests EXCLUDE_ON_WINDOWS ${VESK_GLIBC_CASES})

# A digest of every product's renders: builds that differ only in their vector
# forms, or in their platform, must print the same (make test-scalar).
add_executable(vesk_render_digest ${PROJECT_SOURCE_DIR}/tests/engines/render_digest.cpp)
target_link_libraries(vesk_render_digest PRIVATE vesk_core)
vesk_instrument(vesk_render_digest)

if(VESK_CORE_ONLY)
    return()
endif()

# Under the sanitizers the plug-in tests cover the code that takes outside input
# (processor, state, presets, impulse responses); the editor's drawing tests stay
# in the normal build.
file(GLOB VESK_PLUGIN_TEST_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/plugin/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
file(GLOB VESK_EDITOR_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/editor/*.cpp)
if(NOT (VESK_SANITIZE OR VESK_TSAN OR CMAKE_CROSSCOMPILING))
    list(APPEND VESK_PLUGIN_TEST_SOURCES ${VESK_EDITOR_TEST_SOURCES})
endif()

add_executable(vesk_plugin_tests ${VESK_PLUGIN_TEST_SOURCES} ${PROJECT_SOURCE_DIR}/tests/juce_test_main.cpp)
target_include_directories(vesk_plugin_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(vesk_plugin_tests PRIVATE vesk_plugin GTest::gtest)
set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/plugin/instrument_midi_test.cpp
    PROPERTIES INCLUDE_DIRECTORIES ${VESK_VST3_INTERFACES})
vesk_instrument(vesk_plugin_tests)
vesk_register_tests(vesk_plugin_tests)

# Under Wine the editor's tests need a display, so they form a program of their own
# that runs with a Wine prefix of its own on the X server that CTest runs under
# (make test-windows starts Xvfb); the rest run headless.
if(CMAKE_CROSSCOMPILING)
    add_executable(vesk_editor_tests ${VESK_EDITOR_TEST_SOURCES} ${PROJECT_SOURCE_DIR}/tests/juce_test_main.cpp)
    target_include_directories(vesk_editor_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(vesk_editor_tests PRIVATE vesk_plugin GTest::gtest)
    add_test(NAME vesk_editor_tests
             COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_BINARY_DIR}/wine/display
                     $<TARGET_FILE:vesk_editor_tests>)
endif()

file(GLOB VESK_TOOL_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/tools/*.cpp)
if(NOT VESK_LV2)
    list(FILTER VESK_TOOL_TEST_SOURCES EXCLUDE REGEX ".*/lv2_[^/]*\\.cpp$")
endif()
add_executable(vesk_tool_tests ${VESK_TOOL_TEST_SOURCES} ${PROJECT_SOURCE_DIR}/tests/juce_test_main.cpp)
target_include_directories(vesk_tool_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(vesk_tool_tests PRIVATE
    VESK_TEST_BUNDLE="${VESK_RUNTIME_ROOT}${VESK_BUNDLE_PATH}"
    VESK_TEST_RENDER="${VESK_RUNTIME_ROOT}$<TARGET_FILE:vesk-render>"
    VESK_TEST_PRODUCT_ID=${VESK_PRODUCT_ID})
target_link_libraries(vesk_tool_tests PRIVATE vesk_host vesk_core GTest::gtest)
add_dependencies(vesk_tool_tests VeskPlugin_VST3 vesk-render)
if(VESK_LV2)
    target_compile_definitions(vesk_tool_tests PRIVATE
        VESK_TEST_LV2_BUNDLE="${VESK_LV2_BUNDLE_PATH}"
        VESK_TEST_LV2_URI="${VESK_LV2_URI}"
        VESK_TEST_LV2_RENDER="$<TARGET_FILE:vesk-lv2-render>"
        VESK_TEST_ARDOUR_SCRIPTS="${PROJECT_SOURCE_DIR}/tests/tools/ardour")
    target_link_libraries(vesk_tool_tests PRIVATE PkgConfig::VESK_LV2_HOST)
    # The platform's LV2 tools are not built with the sanitizers: under them, they load
    # the sanitized LV2 module with the sanitizer's runtime put first.
    set(VESK_TEST_TOOL_PRELOAD "")
    if(VESK_SANITIZE)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
            OUTPUT_VARIABLE VESK_TEST_TOOL_PRELOAD OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    target_compile_definitions(vesk_tool_tests PRIVATE VESK_TEST_TOOL_PRELOAD="${VESK_TEST_TOOL_PRELOAD}")
    add_dependencies(vesk_tool_tests VeskPlugin_LV2 vesk-lv2-render)
endif()
vesk_instrument(vesk_tool_tests)
if(NOT CMAKE_CROSSCOMPILING)
    vesk_register_tests(vesk_tool_tests)
else()
    # The snapshot opens the editor in a window: it runs with the editor's tests,
    # under Xvfb; the rest headless.
    set(VESK_DISPLAY_TOOL_TESTS RenderTool.SnapshotsTheHostedEditor)
    add_test(NAME vesk_tool_tests COMMAND vesk_tool_tests --gtest_filter=-${VESK_DISPLAY_TOOL_TESTS}:LinuxMatch.*)
    add_test(NAME vesk_tool_tests_display
             COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_BINARY_DIR}/wine/display
                     $<TARGET_FILE:vesk_tool_tests> --gtest_filter=${VESK_DISPLAY_TOOL_TESTS})
    set_tests_properties(vesk_tool_tests PROPERTIES FIXTURES_REQUIRED wine_prefix)

    # Renders of the Windows build compared with the Linux build's (VESK_LINUX_RENDER
    # names the Linux vesk-render of a product-48 build, with the build's
    # vesk_render_digest beside it; make test-windows passes it).
    set(VESK_LINUX_RENDER "" CACHE FILEPATH "The Linux build's vesk-render, whose renders the Windows build must match")
    set(VESK_RENDER_CASES ${PROJECT_SOURCE_DIR}/tests/windows/render_cases.txt)
    set(VESK_LINUX_RENDERS ${CMAKE_BINARY_DIR}/linux-renders)
    target_sources(vesk_tool_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/windows/linux_match_test.cpp)
    target_compile_definitions(vesk_tool_tests PRIVATE
        VESK_TEST_RENDER_CASES="${VESK_RUNTIME_ROOT}${VESK_RENDER_CASES}"
        VESK_TEST_LINUX_RENDERS="${VESK_RUNTIME_ROOT}${VESK_LINUX_RENDERS}")
    if(VESK_LINUX_RENDER AND VESK_PRODUCT_ID EQUAL 48)
        add_test(NAME linux_renders
                 COMMAND ${CMAKE_COMMAND} -DRENDER=${VESK_LINUX_RENDER} -DCASES=${VESK_RENDER_CASES}
                         -DOUT=${VESK_LINUX_RENDERS} -P ${PROJECT_SOURCE_DIR}/cmake/VeskLinuxRenders.cmake)
        set_tests_properties(linux_renders PROPERTIES FIXTURES_SETUP linux_renders)
        add_test(NAME linux_match COMMAND vesk_tool_tests --gtest_filter=LinuxMatch.*)
        set_tests_properties(linux_match PROPERTIES FIXTURES_REQUIRED "wine_prefix;linux_renders")

        # Every product's engine renders, at its defaults and its extremes, at
        # two rates, bit for bit as the Linux build's.
        get_filename_component(linux_build ${VESK_LINUX_RENDER} DIRECTORY)
        add_test(NAME render_digests_match_linux
                 COMMAND ${CMAKE_COMMAND} -DLINUX_DIGEST=${linux_build}/vesk_render_digest
                         "-DWINDOWS_DIGEST=${CMAKE_CROSSCOMPILING_EMULATOR};$<TARGET_FILE:vesk_render_digest>"
                         -P ${PROJECT_SOURCE_DIR}/cmake/VeskCompareDigests.cmake)
        set_tests_properties(render_digests_match_linux PROPERTIES FIXTURES_REQUIRED wine_prefix)
    else()
        message(STATUS "The Windows renders are compared with Linux ones for product 48 when VESK_LINUX_RENDER is set")
    endif()

    # A module imports only Windows' own DLLs and exports only the VST3 entry points.
    add_test(NAME windows_module_exports
             COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DMODULE=$<TARGET_FILE:VeskPlugin_VST3>
                     -DSYSTEM=${CMAKE_BINARY_DIR}/wine/headless/drive_c/windows/system32
                     -P ${PROJECT_SOURCE_DIR}/cmake/VeskCheckWindowsModule.cmake)
    set_tests_properties(windows_module_exports PROPERTIES FIXTURES_REQUIRED wine_prefix)
endif()

# The suite's bundles as a user installs them (make suite-test): slow, so CTest runs
# them only under the "suite" label.
if(VESK_SUITE AND VESK_LV2)
    add_executable(vesk_suite_tests ${PROJECT_SOURCE_DIR}/tests/suite/suite_test.cpp ${PROJECT_SOURCE_DIR}/tests/juce_test_main.cpp)
    target_include_directories(vesk_suite_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(vesk_suite_tests PRIVATE
        VESK_SUITE_DIST="${VESK_SUITE_DIST}"
        VESK_TEST_RENDER="$<TARGET_FILE:vesk-render>"
        VESK_TEST_LV2_RENDER="$<TARGET_FILE:vesk-lv2-render>"
        VESK_TEST_ARDOUR_SCRIPTS="${PROJECT_SOURCE_DIR}/tests/tools/ardour")
    target_compile_definitions(vesk_suite_tests PRIVATE VESK_TEST_TOOL_PRELOAD="${VESK_TEST_TOOL_PRELOAD}")
    target_link_libraries(vesk_suite_tests PRIVATE vesk_host vesk_core GTest::gtest PkgConfig::VESK_LV2_HOST)
    add_dependencies(vesk_suite_tests vesk-render vesk-lv2-render)
    gtest_discover_tests(vesk_suite_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS suite)
endif()

# Every product of the suite renders on Windows what it renders on Linux (make
# suite-test-windows): one case per product, the same input through its Linux
# bundle (VESK_LINUX_SUITE_DIST) and its Windows bundle.
if(VESK_SUITE AND CMAKE_CROSSCOMPILING)
    set(VESK_LINUX_SUITE_DIST "" CACHE PATH "The folder of the Linux suite's bundles (make suite's dist/)")
    set(suite_cases ${CMAKE_BINARY_DIR}/suite_render_cases.txt)
    set(text "# One case per product: the same input through its bundle.\n")
    foreach(id RANGE 2 62)
        string(APPEND text "product_${id}: --plugin \"@DIST@/vst3/${VESK_BUNDLE_NAME_${id}}.vst3\"\n")
    endforeach()
    file(WRITE ${suite_cases} "${text}")

    set(suite_renders ${CMAKE_BINARY_DIR}/linux-suite-renders)
    add_executable(vesk_suite_match_tests ${PROJECT_SOURCE_DIR}/tests/windows/linux_match_test.cpp
                   ${PROJECT_SOURCE_DIR}/tests/juce_test_main.cpp)
    target_include_directories(vesk_suite_match_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(vesk_suite_match_tests PRIVATE
        VESK_TEST_RENDER="${VESK_RUNTIME_ROOT}$<TARGET_FILE:vesk-render>"
        VESK_TEST_RENDER_CASES="${VESK_RUNTIME_ROOT}${suite_cases}"
        VESK_TEST_LINUX_RENDERS="${VESK_RUNTIME_ROOT}${suite_renders}"
        VESK_TEST_DIST="${VESK_RUNTIME_ROOT}${VESK_SUITE_DIST}")
    target_link_libraries(vesk_suite_match_tests PRIVATE vesk_host vesk_core GTest::gtest)
    add_dependencies(vesk_suite_match_tests vesk-render)
    if(VESK_LINUX_RENDER AND VESK_LINUX_SUITE_DIST)
        add_test(NAME linux_suite_renders
                 COMMAND ${CMAKE_COMMAND} -DRENDER=${VESK_LINUX_RENDER} -DCASES=${suite_cases} -DOUT=${suite_renders}
                         -DDIST=${VESK_LINUX_SUITE_DIST} -P ${PROJECT_SOURCE_DIR}/cmake/VeskLinuxRenders.cmake)
        set_tests_properties(linux_suite_renders PROPERTIES FIXTURES_SETUP linux_suite_renders LABELS suite)
        add_test(NAME suite_linux_match COMMAND vesk_suite_match_tests)
        set_tests_properties(suite_linux_match PROPERTIES
            FIXTURES_REQUIRED "wine_prefix;linux_suite_renders" LABELS suite)
    endif()
endif()
