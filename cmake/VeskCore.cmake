# The catalogue and the four engines: plain C++17, no JUCE. Tests link it directly.
file(GLOB VESK_CORE_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/catalog/*.cpp
    ${PROJECT_SOURCE_DIR}/engines/*/*.cpp)

# The factory preset banks, one text file per product, compiled in as they are
# written. Editing a bank re-runs the configure step that embeds it.
file(GLOB VESK_PRESET_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/catalog/presets/*.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VESK_PRESET_FILES})
set(VESK_PRESET_CASES "")
foreach(bank IN LISTS VESK_PRESET_FILES)
    get_filename_component(bank_name ${bank} NAME_WE)
    string(REGEX MATCH "^[0-9]+" bank_id ${bank_name})
    file(READ ${bank} bank_text)
    string(APPEND VESK_PRESET_CASES "        case ${bank_id}: return R\"vesk(${bank_text})vesk\";\n")
endforeach()
set(VESK_PRESET_SOURCE ${CMAKE_BINARY_DIR}/generated/factory_preset_text.cpp)
file(CONFIGURE OUTPUT ${VESK_PRESET_SOURCE} CONTENT "// Generated from catalog/presets/ by cmake/VeskCore.cmake: edit the banks, not this.
#include \"catalog/factory_presets.h\"

const char* vesksuite::factoryPresetText (int productId)
{
    switch (productId)
    {
${VESK_PRESET_CASES}        default: return \"\";
    }
}
" @ONLY)
list(APPEND VESK_CORE_SOURCES ${VESK_PRESET_SOURCE})

add_library(vesk_core STATIC ${VESK_CORE_SOURCES})
target_include_directories(vesk_core PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(vesk_core PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
target_compile_options(vesk_core PRIVATE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion>)
vesk_instrument(vesk_core)
