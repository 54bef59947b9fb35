# The plug-in module for the product chosen by VESK_PRODUCT_ID.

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

vesk_product_name(${VESK_PRODUCT_ID} VESK_PRODUCT_DISPLAY_NAME)
set(VESK_PLUGIN_NAME "Vesk ${VESK_PRODUCT_DISPLAY_NAME}")
# File names cannot hold a slash; the reported name keeps it.
string(REPLACE "/" "-" VESK_BUNDLE_NAME "${VESK_PLUGIN_NAME}")
string(REGEX REPLACE "  +" " " VESK_BUNDLE_NAME "${VESK_BUNDLE_NAME}")

if(VESK_PRODUCT_ID GREATER_EQUAL 55)
    set(VESK_IS_INSTRUMENT TRUE)
    set(VESK_VST3_CATEGORY Instrument)
else()
    set(VESK_IS_INSTRUMENT FALSE)
    set(VESK_VST3_CATEGORY Fx)
endif()

# Four-character plug-in code, unique per product: "Vx" and the two-digit id.
if(VESK_PRODUCT_ID LESS 10)
    set(VESK_PLUGIN_CODE "Vx0${VESK_PRODUCT_ID}")
else()
    set(VESK_PLUGIN_CODE "Vx${VESK_PRODUCT_ID}")
endif()

message(STATUS "Vesk product ${VESK_PRODUCT_ID}: '${VESK_PLUGIN_NAME}' (${VESK_VST3_CATEGORY}, code ${VESK_PLUGIN_CODE})")

juce_add_plugin(VeskPlugin
    PRODUCT_NAME "${VESK_BUNDLE_NAME}"
    PLUGIN_NAME "${VESK_PLUGIN_NAME}"
    COMPANY_NAME "Vesk Audio"
    BUNDLE_ID "com.veskaudio.product${VESK_PRODUCT_ID}"
    VERSION ${PROJECT_VERSION}
    FORMATS VST3 Standalone
    PLUGIN_MANUFACTURER_CODE Vesk
    PLUGIN_CODE ${VESK_PLUGIN_CODE}
    IS_SYNTH ${VESK_IS_INSTRUMENT}
    NEEDS_MIDI_INPUT ${VESK_IS_INSTRUMENT}
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES ${VESK_VST3_CATEGORY}
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB VESK_PLUGIN_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/plugin/*.cpp
    ${PROJECT_SOURCE_DIR}/editor/*.cpp)

target_sources(VeskPlugin PRIVATE ${VESK_PLUGIN_SOURCES})
target_include_directories(VeskPlugin PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(VeskPlugin PUBLIC VESK_PRODUCT_ID=${VESK_PRODUCT_ID})
target_link_libraries(VeskPlugin PUBLIC vesk_juce vesk_core)
# Under the sanitizers the plug-in core is instrumented; the editor's drawing code
# builds as in the normal build.
file(GLOB VESK_PLUGIN_CORE_SOURCES ${PROJECT_SOURCE_DIR}/plugin/*.cpp)
set_source_files_properties(${VESK_PLUGIN_CORE_SOURCES} PROPERTIES COMPILE_OPTIONS "${VESK_INSTRUMENT_FLAGS}")

set(VESK_BUNDLE_PATH "${CMAKE_BINARY_DIR}/VeskPlugin_artefacts/${CMAKE_BUILD_TYPE}/VST3/${VESK_BUNDLE_NAME}.vst3")

# The module exports the VST3 entry points and nothing else, so no symbol of ours
# can clash with a host's or another plug-in's.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(VeskPlugin_VST3 PRIVATE "LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/vst3-exports.map")
    set_property(TARGET VeskPlugin_VST3 APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/vst3-exports.map)
endif()
