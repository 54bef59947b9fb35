# Fuzz targets over the code that reads outside input: one per
# tests/fuzz/<name>_fuzz.cpp, with its seed corpus in tests/fuzz/corpus/<name>/.
#
# With VESK_FUZZ (clang) each target links libFuzzer and `make fuzz` runs it. In
# every other build (the sanitizer build included) it links a replay driver instead,
# and a test runs it over its seeds and a fixed set of damaged copies of them, so
# that `make test` checks the targets without needing clang.
file(GLOB VESK_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
set(VESK_FUZZ_SCRATCH ${CMAKE_BINARY_DIR}/fuzz-scratch)

set(VESK_FUZZ_TARGETS "")
foreach(source IN LISTS VESK_FUZZ_SOURCES)
    get_filename_component(stem ${source} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${stem})
    set(target fuzz_${name})
    set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})

    add_executable(${target} ${source} ${PROJECT_SOURCE_DIR}/tests/fuzz/fuzz_support.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE vesk_plugin)
    vesk_instrument(${target})

    if(VESK_FUZZ)
        target_link_options(${target} PRIVATE -fsanitize=fuzzer)
        # New inputs go to a scratch folder in the build, never into the repository.
        file(MAKE_DIRECTORY ${VESK_FUZZ_SCRATCH}/${name})
        add_test(NAME ${target}_corpus
                 COMMAND ${target} -runs=3000 -seed=1 -max_total_time=120
                         -artifact_prefix=${VESK_FUZZ_SCRATCH}/${name}-
                         ${VESK_FUZZ_SCRATCH}/${name} ${corpus})
    else()
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus_replay.cpp)
        add_test(NAME ${target}_corpus COMMAND ${target} ${VESK_RUNTIME_ROOT}${corpus})
        if(CMAKE_CROSSCOMPILING)
            set_tests_properties(${target}_corpus PROPERTIES FIXTURES_REQUIRED wine_prefix)
        endif()
    endif()
    list(APPEND VESK_FUZZ_TARGETS ${target})
endforeach()

add_custom_target(vesk_fuzzers DEPENDS ${VESK_FUZZ_TARGETS})
