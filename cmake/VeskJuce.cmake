# The JUCE modules, compiled once into one static library that every JUCE target
# (plug-in, command-line host, tests, benchmark) links.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
# Debian's JUCE leaves out its bundled FLAC and Ogg Vorbis; use the system's.
pkg_check_modules(VESK_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)

# JUCE names its image libraries for Linux only. On Windows they come from the
# static cross-built libraries (scripts/install-windows-deps.sh) and MinGW's zlib,
# which must follow libpng on the link line.
if(WIN32)
    pkg_check_modules(VESK_IMAGE_LIBRARIES REQUIRED IMPORTED_TARGET libpng16 libjpeg)
    set(VESK_JUCE_IMAGE_LIBRARIES PkgConfig::VESK_IMAGE_LIBRARIES z)
else()
    set(VESK_JUCE_IMAGE_LIBRARIES juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

add_library(vesk_juce STATIC)
target_link_libraries(vesk_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
        ${VESK_JUCE_IMAGE_LIBRARIES}
    PUBLIC
        PkgConfig::VESK_CODECS
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
target_compile_definitions(vesk_juce PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
# FLAC's headers declare its functions as DLL imports unless told it is static.
if(WIN32)
    target_compile_definitions(vesk_juce PRIVATE FLAC__NO_DLL)
endif()
set_target_properties(vesk_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
# The fuzzers need coverage from the file and XML readers, where hostile input is
# decoded, and AddressSanitizer there too; only their own clang build pays for it.
if(VESK_FUZZ)
    target_compile_options(vesk_juce PRIVATE -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
endif()
# Users of the library see the module headers with the same settings it was built with.
target_compile_definitions(vesk_juce INTERFACE $<TARGET_PROPERTY:vesk_juce,COMPILE_DEFINITIONS>)
target_include_directories(vesk_juce INTERFACE $<TARGET_PROPERTY:vesk_juce,INCLUDE_DIRECTORIES>)
