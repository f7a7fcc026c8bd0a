# JUCE 7.0.5's VST3 and LV2 wrappers, compiled into our plug-in binaries, trust sizes stored
# inside a saved state: a damaged project file crashes the host before our own restore sees
# it; the VST3 wrapper stops serving every open window of the plug-in when one of them
# closes; and both let a host's window of another aspect ratio stretch the editor (VST3) or
# cut it off (LV2), and paint the rest of such a window black; the LV2 wrapper also describes
# an unnamed program as a preset, a blank entry in hosts' preset menus, and leaves a host's
# request for the parameters' values (patch:Get) unanswered. Until Debian ships a JUCE
# without these faults, the plug-in compiles patched copies of those two wrapper sources
# (patches/juce/*.patch say what each fixes). Each format's wrapper library,
# juce_audio_plugin_client_<format>, is linked only by the plug-in's target of that format:
# nothing else in the build compiles the patched copies.

include(JucePatches)

nure_patch_juce_unit(juce_audio_plugin_client_VST3 juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
    MIRROR VST3
    SOURCES VST3/juce_VST3_Wrapper.cpp
    PATCHES "${PROJECT_SOURCE_DIR}/patches/juce/vst3-wrapper-private-data-size.patch"
            "${PROJECT_SOURCE_DIR}/patches/juce/vst3-wrapper-run-loop-per-window.patch"
            "${PROJECT_SOURCE_DIR}/patches/juce/vst3-wrapper-editor-fits-host-size.patch")
nure_patch_juce_unit(juce_audio_plugin_client_LV2 juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp
    MIRROR LV2
    SOURCES LV2/juce_LV2_Client.cpp
    PATCHES "${PROJECT_SOURCE_DIR}/patches/juce/lv2-client-state-size-prefix.patch"
            "${PROJECT_SOURCE_DIR}/patches/juce/lv2-client-editor-fits-host-window.patch"
            "${PROJECT_SOURCE_DIR}/patches/juce/lv2-client-no-unnamed-presets.patch"
            "${PROJECT_SOURCE_DIR}/patches/juce/lv2-client-answers-patch-get.patch")
