# The plug-in modules. Everything that does not depend on which product a module is
# (processor, state, presets, impulse responses, editor) is compiled once into
# vesk_plugin; a product module adds only its identity, which the format wrappers
# compile in, and the one line that hands its id to the processor at run time.

# The product's display name comes from the catalogue tables, the single place it
# is written; a test checks that the built bundle reports the same name.
function(vesk_product_name id out_var)
    set(name "")
    if(id LESS 2)
        set(name "Dynamics / EQ")
    else()
        file(GLOB tables ${PROJECT_SOURCE_DIR}/catalog/*_products.cpp)
        foreach(table IN LISTS tables)
            file(STRINGS ${table} row REGEX "^[ \t]*{${id}, \"[^\"]*\"")
            if(row)
                string(REGEX REPLACE "^[ \t]*{${id}, \"([^\"]*)\".*" "\\1" name "${row}")
            endif()
        endforeach()
    endif()
    if(name STREQUAL "")
        message(FATAL_ERROR "No catalogue row names product ${id}")
    endif()
    set(${out_var} "${name}" PARENT_SCOPE)
endfunction()

# VST3 hosts pass controllers only as parameter changes. JUCE's stock emulation
# adds a parameter per controller and channel (2080 of them) to every instrument's
# list; instead the processor maps the pitch wheel and sustain pedal itself
# (plugin/host_controllers.cpp). The switch matters only to each product's VST3
# wrapper, and the VST3 interface headers only to the one file that implements the map.
set(VESK_VST3_INTERFACES ${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK)
set_source_files_properties(${PROJECT_SOURCE_DIR}/plugin/host_controllers.cpp
    PROPERTIES INCLUDE_DIRECTORIES ${VESK_VST3_INTERFACES})

file(GLOB VESK_PLUGIN_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/plugin/*.cpp
    ${PROJECT_SOURCE_DIR}/editor/*.cpp)
list(FILTER VESK_PLUGIN_SOURCES EXCLUDE REGEX ".*/plugin_entry\\.cpp$")

add_library(vesk_plugin STATIC ${VESK_PLUGIN_SOURCES})
target_include_directories(vesk_plugin PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vesk_plugin PUBLIC vesk_juce vesk_core)
set_target_properties(vesk_plugin PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
# Under the sanitizers the code that takes outside input (processor, state, presets,
# impulse responses) is instrumented; the editor's drawing code builds as in the
# normal build.
set(VESK_PLUGIN_CORE_SOURCES ${VESK_PLUGIN_SOURCES})
list(FILTER VESK_PLUGIN_CORE_SOURCES INCLUDE REGEX "/plugin/[^/]*\\.cpp$")
set_source_files_properties(${VESK_PLUGIN_CORE_SOURCES} PROPERTIES COMPILE_OPTIONS "${VESK_INSTRUMENT_FLAGS}")

# LV2 identifies a plug-in by URI, and stored sessions keep it: the URI is built from
# the product id alone, so renaming a product never breaks a session.
function(vesk_lv2_uri id out_var)
    set(${out_var} "https://veskaudio.com/lv2/product/${id}" PARENT_SCOPE)
endfunction()

# JUCE gives every format's wrapper library the sources of all formats, each of which
# compiles to nothing unless its own format is being built, but still costs a full
# parse of the wrapper headers. A product module compiles its own format's sources
# only; across the suite this removes most of the per-product compile time.
set(VESK_WRAPPER_KINDS AAX ARA AU_1 AU_2 AUv3 LV2 Standalone Unity VST2 VST3)
foreach(format IN ITEMS VST3 Standalone)
    get_target_property(sources juce_audio_plugin_client_${format} INTERFACE_SOURCES)
    set(kept)
    foreach(source IN LISTS sources)
        if(source MATCHES "juce_audio_plugin_client_([A-Za-z0-9_]+)\\.(cpp|mm)$"
           AND CMAKE_MATCH_1 IN_LIST VESK_WRAPPER_KINDS
           AND NOT CMAKE_MATCH_1 STREQUAL format)
            continue()
        endif()
        list(APPEND kept "${source}")
    endforeach()
    set_property(TARGET juce_audio_plugin_client_${format} PROPERTY INTERFACE_SOURCES "${kept}")
endforeach()

# The LV2 format is our own wrapper around the same processor, on the platform's LV2
# headers: one control port per parameter, the enable and latency designations, MIDI
# for instruments, the state, the editor as the UI. Everything but the entry points
# is compiled once, into vesk_lv2; the bundle's description comes from the catalogue
# through vesk-lv2-ttl.
if(NOT DEFINED VESK_LV2 OR VESK_LV2)
    file(GLOB VESK_LV2_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/plugin/lv2/*.cpp)
    list(FILTER VESK_LV2_SOURCES EXCLUDE REGEX ".*/lv2_entry\\.cpp$")
    add_library(vesk_lv2 STATIC ${VESK_LV2_SOURCES})
    # JUCE's modules carry a copy of the LV2 headers on their include path; the
    # wrapper is built on the platform's own (lv2-dev), so it takes JUCE's settings
    # without that folder.
    target_link_libraries(vesk_lv2 PRIVATE $<LINK_ONLY:vesk_plugin>)
    target_include_directories(vesk_lv2 PRIVATE ${PROJECT_SOURCE_DIR}
        "$<FILTER:$<TARGET_PROPERTY:vesk_juce,INCLUDE_DIRECTORIES>,EXCLUDE,LV2_SDK>")
    target_compile_definitions(vesk_lv2 PRIVATE $<TARGET_PROPERTY:vesk_juce,COMPILE_DEFINITIONS>)
    set_target_properties(vesk_lv2 PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_compile_options(vesk_lv2 PRIVATE ${VESK_INSTRUMENT_FLAGS})

    add_executable(vesk-lv2-ttl
        ${PROJECT_SOURCE_DIR}/tools/vesk-lv2-ttl/main.cpp
        ${PROJECT_SOURCE_DIR}/tools/vesk-lv2-ttl/bundle_text.cpp
        ${PROJECT_SOURCE_DIR}/plugin/lv2/port_layout.cpp)
    target_link_libraries(vesk-lv2-ttl PRIVATE vesk_core)
endif()

# vesk_lv2_module(TARGET ID BUNDLE_NAME): the product's LV2 bundle, TARGET_LV2.
function(vesk_lv2_module target id bundle_name)
    vesk_lv2_uri(${id} uri)
    set(binary "vesk-product-${id}")
    set(bundle_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_artefacts/${CMAKE_BUILD_TYPE}/LV2/${bundle_name}.lv2")
    add_library(${target}_LV2 MODULE ${PROJECT_SOURCE_DIR}/plugin/lv2/lv2_entry.cpp)
    target_compile_definitions(${target}_LV2 PRIVATE
        VESK_PRODUCT_ID=${id} VESK_LV2_URI="${uri}" VESK_LV2_UI_URI="${uri}:UI")
    target_include_directories(${target}_LV2 PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target}_LV2 PRIVATE vesk_lv2)
    set_target_properties(${target}_LV2 PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${binary}
        LIBRARY_OUTPUT_DIRECTORY "${bundle_dir}"
        CXX_VISIBILITY_PRESET hidden)
    # The description is written anew whenever its generator changes.
    set(ttl_files "${bundle_dir}/manifest.ttl" "${bundle_dir}/dsp.ttl" "${bundle_dir}/ui.ttl" "${bundle_dir}/presets.ttl")
    add_custom_command(OUTPUT ${ttl_files}
        COMMAND ${CMAKE_COMMAND} -E make_directory "${bundle_dir}"
        COMMAND vesk-lv2-ttl ${id} ${uri} ${binary}.so ${PROJECT_VERSION} "${bundle_dir}"
        DEPENDS vesk-lv2-ttl
        VERBATIM)
    add_custom_target(${target}_LV2_description DEPENDS ${ttl_files})
    add_dependencies(${target}_LV2 ${target}_LV2_description)
endfunction()

# vesk_add_product(TARGET ID FORMATS...): one product's module in the given formats.
# Sets VESK_BUNDLE_NAME_<ID> in the caller's scope (the bundle's file name).
function(vesk_add_product target id)
    set(formats ${ARGN})
    vesk_product_name(${id} display_name)
    set(plugin_name "Vesk ${display_name}")
    # File names cannot hold a slash; the reported name keeps it.
    string(REPLACE "/" "-" bundle_name "${plugin_name}")
    string(REGEX REPLACE "  +" " " bundle_name "${bundle_name}")

    if(id GREATER_EQUAL 55)
        set(is_instrument TRUE)
        set(vst3_category Instrument)
    else()
        set(is_instrument FALSE)
        set(vst3_category Fx)
    endif()

    # Four-character plug-in code, unique per product: "Vx" and the two-digit id.
    if(id LESS 10)
        set(plugin_code "Vx0${id}")
    else()
        set(plugin_code "Vx${id}")
    endif()

    set(juce_formats ${formats})
    list(REMOVE_ITEM juce_formats LV2)

    juce_add_plugin(${target}
        PRODUCT_NAME "${bundle_name}"
        PLUGIN_NAME "${plugin_name}"
        COMPANY_NAME "Vesk Audio"
        COMPANY_WEBSITE "https://veskaudio.com"
        BUNDLE_ID "com.veskaudio.product${id}"
        VERSION ${PROJECT_VERSION}
        FORMATS ${juce_formats}
        PLUGIN_MANUFACTURER_CODE Vesk
        PLUGIN_CODE ${plugin_code}
        IS_SYNTH ${is_instrument}
        NEEDS_MIDI_INPUT ${is_instrument}
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        VST3_CATEGORIES ${vst3_category}
        COPY_PLUGIN_AFTER_BUILD FALSE)

    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/plugin/plugin_entry.cpp)
    target_compile_definitions(${target} PRIVATE VESK_PRODUCT_ID=${id})
    target_link_libraries(${target} PUBLIC vesk_plugin)
    if("LV2" IN_LIST formats)
        vesk_lv2_module(${target} ${id} "${bundle_name}")
    endif()
    if(TARGET ${target}_VST3)
        target_compile_definitions(${target}_VST3 PRIVATE JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0)
    endif()

    # A module exports its format's entry points and nothing else, so no symbol of
    # ours can clash with a host's or with another of our modules in the same host.
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        foreach(format IN ITEMS VST3 LV2)
            if(TARGET ${target}_${format})
                string(TOLOWER ${format} lower)
                set(map ${PROJECT_SOURCE_DIR}/cmake/${lower}-exports.map)
                target_link_options(${target}_${format} PRIVATE "LINKER:--version-script=${map}")
                set_property(TARGET ${target}_${format} APPEND PROPERTY LINK_DEPENDS ${map})
            endif()
        endforeach()
    endif()

    set(VESK_BUNDLE_NAME_${id} "${bundle_name}" PARENT_SCOPE)
    message(STATUS "Vesk product ${id}: '${plugin_name}' (${vst3_category}, code ${plugin_code}, ${formats})")
endfunction()

# The single-product build that `make build` and `make demo` use.
vesk_add_product(VeskPlugin ${VESK_PRODUCT_ID} VST3 LV2 Standalone)
set(VESK_BUNDLE_NAME "${VESK_BUNDLE_NAME_${VESK_PRODUCT_ID}}")
set(VESK_BUNDLE_PATH "${CMAKE_BINARY_DIR}/VeskPlugin_artefacts/${CMAKE_BUILD_TYPE}/VST3/${VESK_BUNDLE_NAME}.vst3")
set(VESK_LV2_BUNDLE_PATH "${CMAKE_BINARY_DIR}/VeskPlugin_artefacts/${CMAKE_BUILD_TYPE}/LV2/${VESK_BUNDLE_NAME}.lv2")
vesk_lv2_uri(${VESK_PRODUCT_ID} VESK_LV2_URI)

# The whole suite, every product 2 to 62 in VST3 and LV2, from one configure: the
# shared code above is compiled once, each product adds only its wrappers.
if(VESK_SUITE)
    set(suite_targets)
    foreach(id RANGE 2 62)
        vesk_add_product(VeskProduct${id} ${id} VST3 LV2)
        list(APPEND suite_targets VeskProduct${id}_VST3 VeskProduct${id}_LV2)
    endforeach()
    add_custom_target(vesk_suite
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${VESK_SUITE_DIST}/vst3 ${VESK_SUITE_DIST}/lv2
        COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DCONFIG=${CMAKE_BUILD_TYPE} -DDIST=${VESK_SUITE_DIST}
                -P ${PROJECT_SOURCE_DIR}/cmake/VeskCollectSuite.cmake
        DEPENDS ${suite_targets}
        COMMENT "Collecting the suite's bundles into ${VESK_SUITE_DIST}"
        VERBATIM)
endif()
