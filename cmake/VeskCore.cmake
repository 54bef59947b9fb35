# The catalogue and the four engines: plain C++17, no JUCE. Tests link it directly.
file(GLOB VESK_CORE_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/catalog/*.cpp
    ${PROJECT_SOURCE_DIR}/engines/*/*.cpp)

add_library(vesk_core STATIC ${VESK_CORE_SOURCES})
target_include_directories(vesk_core PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(vesk_core PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
target_compile_options(vesk_core PRIVATE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion>)
vesk_instrument(vesk_core)
