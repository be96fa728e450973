# One library compiles JUCE's modules and all of our JUCE-based code once; the
# plug-in formats, the unit tests, the benchmarks and the image generator link
# it. The host tool and the tests that load the built plug-in link a hosting
# build of juce_audio_processors instead, with this library's objects of the
# other modules (tools/host).


juce_add_plugin(VLKBrisemont
    COMPANY_NAME "Velkorin"
    COMPANY_WEBSITE "https://velkorin.example"
    PRODUCT_NAME "VLK Brisemont"
    VERSION 1.6.6
    PLUGIN_MANUFACTURER_CODE Vlkr
    PLUGIN_CODE Vbrs
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    # The update check speaks HTTPS through libcurl.
    NEEDS_CURL TRUE
    LV2URI "https://velkorin.example/plugins/vlk-brisemont"
    FORMATS VST3 LV2 Standalone)

file(GLOB_RECURSE VLK_SHARED_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/resources/*.cpp
    ${PROJECT_SOURCE_DIR}/lookandfeel/*.cpp
    ${PROJECT_SOURCE_DIR}/core/*.cpp
    ${PROJECT_SOURCE_DIR}/platform/*.cpp
    ${PROJECT_SOURCE_DIR}/localdata/*.cpp
    ${PROJECT_SOURCE_DIR}/widgets/*.cpp
    ${PROJECT_SOURCE_DIR}/overlays/*.cpp
    ${PROJECT_SOURCE_DIR}/editor/*.cpp
    ${PROJECT_SOURCE_DIR}/product/*.cpp)
# The Standalone's application is the Standalone's alone.
list(FILTER VLK_SHARED_SOURCES EXCLUDE REGEX "/product/standalone/")

target_sources(VLKBrisemont PRIVATE ${VLK_SHARED_SOURCES})

# Warnings as errors for our files; JUCE's module sources, compiled in this
# target too, keep the compiler's default warnings.
target_compile_options(VLKBrisemont PRIVATE ${VLK_WARNINGS} -Werror)
foreach(target IN LISTS vlk_juce_targets)
    if(TARGET ${target})
        get_target_property(module_sources ${target} INTERFACE_SOURCES)
        if(module_sources)
            set_source_files_properties(${module_sources} PROPERTIES COMPILE_OPTIONS "-Wno-all;-Wno-extra;-Wno-error")
        endif()
    endif()
endforeach()

# Most of what compiling one of our files costs is JUCE's headers, so our
# files are compiled in batches, one compiler run including several. On their
# own: JUCE's module sources (set apart by their options above), our files
# that define a macro before JUCE's headers, and files whose file-local
# helpers have the name of another file's (scaled, nonNegative, keepInside,
# refuse), which would clash in one batch.
set_target_properties(VLKBrisemont PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
foreach(source IN LISTS VLK_SHARED_SOURCES)
    file(STRINGS ${source} macros REGEX "^#define ")
    if(macros)
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
endforeach()
foreach(source overlays/PresetConfirmationOverlays.cpp overlays/NameFieldOverlay.cpp product/editor/LowRelaxDisplay.cpp
               lookandfeel/LookAndFeelToolbar.cpp lookandfeel/LookAndFeelContextMenu.cpp overlays/LocalDataPackage.cpp)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()

target_include_directories(VLKBrisemont PUBLIC ${PROJECT_SOURCE_DIR})

target_compile_definitions(VLKBrisemont
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        # Debian's JUCE defines the URI as the bare product name before reading LV2URI.
        JucePlugin_LV2URI="https://velkorin.example/plugins/vlk-brisemont")

target_link_libraries(VLKBrisemont
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_gui_extra
    PUBLIC
        vlk_dsp
        juce::juce_recommended_config_flags)

set_target_properties(VLKBrisemont PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The Standalone offers JACK (and PipeWire's JACK) beside ALSA. Only the audio
# devices module reads the switch, so it is set on that one file: the rest of
# the shared code keeps its compile definitions. JUCE needs JACK's headers to
# build and loads libjack.so.0 when the device list is scanned, so the binaries
# do not link it and still start where it is missing.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VLK_JACK REQUIRED IMPORTED_TARGET jack)
set_source_files_properties(${VLK_JUCE_OVERLAY}/juce_audio_devices/juce_audio_devices.cpp
    PROPERTIES
        COMPILE_DEFINITIONS JUCE_JACK=1
        INCLUDE_DIRECTORIES "${VLK_JACK_INCLUDE_DIRS}")

# Consumers other than the format wrappers (tests, benchmarks, tools) see the
# same headers and module settings without compiling the modules again.
add_library(vlk_shared INTERFACE)
target_link_libraries(vlk_shared INTERFACE VLKBrisemont)
target_include_directories(vlk_shared INTERFACE $<TARGET_PROPERTY:VLKBrisemont,INCLUDE_DIRECTORIES>)
target_compile_definitions(vlk_shared INTERFACE $<TARGET_PROPERTY:VLKBrisemont,COMPILE_DEFINITIONS>)

# The Standalone runs an application of our own around JUCE's Standalone window
# (product/standalone/): it checks for a display, quits on signals as its
# window does, and keeps to its JACK server.
file(GLOB VLK_STANDALONE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/product/standalone/*.cpp)
target_sources(VLKBrisemont_Standalone PRIVATE ${VLK_STANDALONE_SOURCES})
set_source_files_properties(${VLK_STANDALONE_SOURCES} PROPERTIES COMPILE_OPTIONS "${VLK_WARNINGS};-Werror")
target_compile_definitions(VLKBrisemont_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
