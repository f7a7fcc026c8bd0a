# JUCE configuration shared by every target that compiles JUCE code, and two
# static libraries that compile the JUCE modules once for all test and tool
# programs (the plug-in target compiles its own copy with its plug-in settings).
# Only those test and tool copies allow modal loops (tests pump the message loop
# by hand); the plug-in and our own libraries never run one.

add_library(nure_juce_config INTERFACE)
target_compile_definitions(nure_juce_config INTERFACE
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
target_link_libraries(nure_juce_config INTERFACE nure_system_libs)

# Every compiled copy of juce_gui_basics (the plug-ins' and the programs' below) is patched.
include(JuceGuiBasicsPatches)
include(JuceGuiExtraPatches)

# Modules the analysis and image code may use: no GUI module among them.
set(NURE_JUCE_ANALYSIS_MODULES
    juce_core juce_events juce_data_structures juce_audio_basics juce_audio_formats
    juce_dsp juce_graphics)

# Everything the processor, the framework and the test programs need (the Standalone's tests
# run JUCE's Standalone window and its audio devices, JACK among them, in their own process).
set(NURE_JUCE_APP_MODULES
    ${NURE_JUCE_ANALYSIS_MODULES} juce_gui_basics juce_gui_extra juce_audio_processors
    juce_audio_devices juce_audio_utils)

function(nure_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    set(mods)
    foreach(m IN LISTS ARG_MODULES)
        list(APPEND mods juce::${m})
    endforeach()
    target_link_libraries(${name}
        PRIVATE ${mods} juce::juce_recommended_config_flags
        PUBLIC nure_juce_config)
    target_compile_definitions(${name} PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 JUCE_STANDALONE_APPLICATION=0 JUCE_MODAL_LOOPS_PERMITTED=1
        ${ARG_DEFINITIONS})
    # Consumers get the modules' include paths and definitions but none of their sources.
    # (JUCE's own headers are system headers to us: our warning flags are not for them.)
    target_include_directories(${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    set_target_properties(${name} PROPERTIES
        VISIBILITY_INLINES_HIDDEN TRUE C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
endfunction()

# The FFT runs on FFTW (linked from the system), never on JUCE's slow fallback.
nure_add_juce_library(nure_juce_analysis MODULES ${NURE_JUCE_ANALYSIS_MODULES}
    DEFINITIONS JUCE_DSP_USE_STATIC_FFTW=1)

if(NOT NURE_TSAN)
    nure_add_juce_library(nure_juce_app MODULES ${NURE_JUCE_APP_MODULES}
        DEFINITIONS JUCE_DSP_USE_STATIC_FFTW=1 JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1 JUCE_JACK=1)
else()
    # The controls' concurrency test needs the GUI and processor modules, but no
    # plug-in hosting: without it the sanitized copy of JUCE compiles much faster.
    nure_add_juce_library(nure_juce_app MODULES ${NURE_JUCE_APP_MODULES}
        DEFINITIONS JUCE_DSP_USE_STATIC_FFTW=1)
endif()

# Header-only view of the JUCE modules for our own libraries: the program that
# links them decides which compiled copy of JUCE they end up with.
add_library(nure_juce_headers INTERFACE)
target_include_directories(nure_juce_headers SYSTEM INTERFACE "${JUCE_MODULES_DIR}")
set(_module_flags)
foreach(m IN LISTS NURE_JUCE_APP_MODULES)
    list(APPEND _module_flags JUCE_MODULE_AVAILABLE_${m}=1)
endforeach()
target_compile_definitions(nure_juce_headers INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 ${_module_flags}
    $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
    $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1 _NDEBUG=1>)
target_link_libraries(nure_juce_headers INTERFACE nure_juce_config)
