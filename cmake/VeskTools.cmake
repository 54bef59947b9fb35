# Command-line programs: the VST3 host that renders through the built bundle, and
# the in-process benchmark.
file(GLOB VESK_HOST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/vesk-render/*.cpp)
list(FILTER VESK_HOST_SOURCES EXCLUDE REGEX ".*/main\\.cpp$")
# --ir reads a response file by the plug-in's own import rules.
list(APPEND VESK_HOST_SOURCES ${PROJECT_SOURCE_DIR}/plugin/impulse_response.cpp)

# The host checks its input files with the plug-in's own routines.
add_library(vesk_host STATIC ${VESK_HOST_SOURCES}
    ${PROJECT_SOURCE_DIR}/plugin/audio_file_check.cpp
    ${PROJECT_SOURCE_DIR}/plugin/bounded_xml.cpp)
target_include_directories(vesk_host PUBLIC ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR})
target_link_libraries(vesk_host PUBLIC vesk_juce vesk_core)

add_executable(vesk-render ${PROJECT_SOURCE_DIR}/tools/vesk-render/main.cpp)
target_compile_definitions(vesk-render PRIVATE VESK_DEFAULT_BUNDLE="${VESK_BUNDLE_PATH}")
target_link_libraries(vesk-render PRIVATE vesk_host)
add_dependencies(vesk-render VeskPlugin_VST3)
vesk_instrument(vesk_host vesk-render)

add_executable(vesk-bench ${PROJECT_SOURCE_DIR}/bench/bench_main.cpp)
target_include_directories(vesk-bench PRIVATE $<TARGET_PROPERTY:VeskPlugin,INCLUDE_DIRECTORIES>)
target_compile_definitions(vesk-bench PRIVATE $<TARGET_PROPERTY:VeskPlugin,COMPILE_DEFINITIONS>)
target_link_libraries(vesk-bench PRIVATE VeskPlugin)
