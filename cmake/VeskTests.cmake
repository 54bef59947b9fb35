# Tests. The JUCE-free library's tests always build (also under the sanitizers);
# the plug-in, editor and command-line host tests need the JUCE targets.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB VESK_CORE_TEST_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/catalog/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/engines/*/*.cpp)

add_executable(vesk_core_tests ${VESK_CORE_TEST_SOURCES})
target_include_directories(vesk_core_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(vesk_core_tests PRIVATE vesk_core GTest::gtest GTest::gtest_main)
vesk_instrument(vesk_core_tests)
gtest_discover_tests(vesk_core_tests DISCOVERY_MODE PRE_TEST)

# A digest of every effect's renders: builds that differ only in their vector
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
if(VESK_SANITIZE OR VESK_TSAN)
    file(GLOB VESK_PLUGIN_TEST_SOURCES CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/tests/plugin/*.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
else()
    file(GLOB VESK_PLUGIN_TEST_SOURCES CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/tests/plugin/*.cpp
        ${PROJECT_SOURCE_DIR}/tests/editor/*.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
endif()

add_executable(vesk_plugin_tests ${VESK_PLUGIN_TEST_SOURCES} ${PROJECT_SOURCE_DIR}/tests/juce_test_main.cpp)
target_include_directories(vesk_plugin_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(vesk_plugin_tests PRIVATE vesk_plugin GTest::gtest)
set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/plugin/instrument_midi_test.cpp
    PROPERTIES INCLUDE_DIRECTORIES ${VESK_VST3_INTERFACES})
vesk_instrument(vesk_plugin_tests)
gtest_discover_tests(vesk_plugin_tests DISCOVERY_MODE PRE_TEST)

file(GLOB VESK_TOOL_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/tools/*.cpp)
add_executable(vesk_tool_tests ${VESK_TOOL_TEST_SOURCES} ${PROJECT_SOURCE_DIR}/tests/juce_test_main.cpp)
target_include_directories(vesk_tool_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(vesk_tool_tests PRIVATE
    VESK_TEST_BUNDLE="${VESK_BUNDLE_PATH}"
    VESK_TEST_RENDER="$<TARGET_FILE:vesk-render>"
    VESK_TEST_PRODUCT_ID=${VESK_PRODUCT_ID}
    VESK_TEST_LV2_BUNDLE="${VESK_LV2_BUNDLE_PATH}"
    VESK_TEST_LV2_URI="${VESK_LV2_URI}"
    VESK_TEST_LV2_RENDER="$<TARGET_FILE:vesk-lv2-render>")
target_link_libraries(vesk_tool_tests PRIVATE vesk_host vesk_core GTest::gtest PkgConfig::VESK_LV2_HOST)
# The platform's LV2 tools are not built with the sanitizers: under them, they load
# the sanitized LV2 module with the sanitizer's runtime put first.
set(VESK_TEST_TOOL_PRELOAD "")
if(VESK_SANITIZE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
        OUTPUT_VARIABLE VESK_TEST_TOOL_PRELOAD OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
target_compile_definitions(vesk_tool_tests PRIVATE VESK_TEST_TOOL_PRELOAD="${VESK_TEST_TOOL_PRELOAD}")
add_dependencies(vesk_tool_tests VeskPlugin_VST3 VeskPlugin_LV2 vesk-render vesk-lv2-render)
vesk_instrument(vesk_tool_tests)
gtest_discover_tests(vesk_tool_tests DISCOVERY_MODE PRE_TEST)

# The suite's bundles as a user installs them (make suite-test): slow, so CTest runs
# them only under the "suite" label.
if(VESK_SUITE)
    add_executable(vesk_suite_tests ${PROJECT_SOURCE_DIR}/tests/suite/suite_test.cpp ${PROJECT_SOURCE_DIR}/tests/juce_test_main.cpp)
    target_include_directories(vesk_suite_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(vesk_suite_tests PRIVATE
        VESK_SUITE_DIST="${VESK_SUITE_DIST}"
        VESK_TEST_RENDER="$<TARGET_FILE:vesk-render>"
        VESK_TEST_LV2_RENDER="$<TARGET_FILE:vesk-lv2-render>")
    target_compile_definitions(vesk_suite_tests PRIVATE VESK_TEST_TOOL_PRELOAD="${VESK_TEST_TOOL_PRELOAD}")
    target_link_libraries(vesk_suite_tests PRIVATE vesk_host vesk_core GTest::gtest PkgConfig::VESK_LV2_HOST)
    add_dependencies(vesk_suite_tests vesk-render vesk-lv2-render)
    gtest_discover_tests(vesk_suite_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS suite)
endif()
