# The plug-in: one shared-code target, wrapped as VST3, LV2 and Standalone (and
# AAX when an AAX SDK is supplied). It only wires our libraries together (plugin/ holds
# its entry point).

set(NURE_FORMATS VST3 LV2 Standalone)
if(NURE_AAX_SDK_PATH)
    juce_set_aax_sdk_path("${NURE_AAX_SDK_PATH}")
    list(APPEND NURE_FORMATS AAX)
endif()

set(NURE_LV2_URI "https://plugins.vaskor.com/nure")

juce_add_plugin(Nure
    PRODUCT_NAME "Vaskor-Nure"
    PLUGIN_NAME "Nure"
    COMPANY_NAME "Vaskor"
    COMPANY_WEBSITE "${NURE_WEB_BASE_URL}"
    BUNDLE_ID "com.vaskor.nure"
    AAX_IDENTIFIER "com.vaskor.nure"
    PLUGIN_MANUFACTURER_CODE VsKr
    PLUGIN_CODE Nure
    VERSION "${PROJECT_VERSION}"
    FORMATS ${NURE_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx Analyzer
    AAX_CATEGORY AAX_ePlugInCategory_None
    LV2URI "${NURE_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE)

# The VST3 and LV2 wrappers are compiled from patched copies of JUCE's (damaged saved states).
include(JucePluginClientPatches)

target_compile_definitions(Nure PUBLIC
    JUCE_DSP_USE_STATIC_FFTW=1
    # The Standalone offers JACK beside ALSA. JUCE loads libjack when the program runs, so a
    # machine without JACK still runs it (on ALSA); only the build needs JACK's headers.
    JUCE_JACK=1
    # Debian's JUCE otherwise names the LV2 plug-in after the product, which no host accepts as a URI.
    JucePlugin_LV2URI="${NURE_LV2_URI}")

# Our libraries' objects go into the shared-code archive itself, next to the JUCE
# modules it compiles, so the linker resolves their JUCE references in one pass.
target_sources(Nure PRIVATE
    $<TARGET_OBJECTS:nure_plugin> $<TARGET_OBJECTS:nure_editor> $<TARGET_OBJECTS:nure_processor>
    $<TARGET_OBJECTS:nure_engine> $<TARGET_OBJECTS:nure_framework>)
target_include_directories(Nure PRIVATE "${PROJECT_SOURCE_DIR}")
target_compile_definitions(Nure PRIVATE $<TARGET_PROPERTY:nure_framework,INTERFACE_COMPILE_DEFINITIONS>)

target_link_libraries(Nure
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        nure_juce_config
        nure_plugin_fonts
        nure_framework_fonts
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# The Standalone's application is our own (standalone/StandaloneApp.h): JUCE's plug-in window
# and settings, opened on a running JACK server unless the user chose another device.
target_sources(Nure_Standalone PRIVATE "${PROJECT_SOURCE_DIR}/standalone/StandaloneApp.cpp")
target_include_directories(Nure_Standalone PRIVATE "${PROJECT_SOURCE_DIR}")
target_compile_definitions(Nure_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
