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
target_include_directories(vesk_plugin_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/tests
    $<TARGET_PROPERTY:VeskPlugin,INCLUDE_DIRECTORIES>)
target_compile_definitions(vesk_plugin_tests PRIVATE $<TARGET_PROPERTY:VeskPlugin,COMPILE_DEFINITIONS>)
target_link_libraries(vesk_plugin_tests PRIVATE VeskPlugin GTest::gtest)
vesk_instrument(vesk_plugin_tests)
gtest_discover_tests(vesk_plugin_tests DISCOVERY_MODE PRE_TEST)

file(GLOB VESK_TOOL_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/tools/*.cpp)
add_executable(vesk_tool_tests ${VESK_TOOL_TEST_SOURCES} ${PROJECT_SOURCE_DIR}/tests/juce_test_main.cpp)
target_include_directories(vesk_tool_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(vesk_tool_tests PRIVATE
    VESK_TEST_BUNDLE="${VESK_BUNDLE_PATH}"
    VESK_TEST_RENDER="$<TARGET_FILE:vesk-render>"
    VESK_TEST_PRODUCT_ID=${VESK_PRODUCT_ID})
target_link_libraries(vesk_tool_tests PRIVATE vesk_host vesk_core GTest::gtest)
add_dependencies(vesk_tool_tests VeskPlugin_VST3 vesk-render)
vesk_instrument(vesk_tool_tests)
gtest_discover_tests(vesk_tool_tests DISCOVERY_MODE PRE_TEST)
