# JUCE 7.0.5's XEmbedComponent (what a host embeds a plug-in's X window with) may run a deferred
# resize on a component already deleted (patches/juce/xembed-deferred-resize-after-delete.patch).
# Every target that compiles juce_gui_extra gets the patched copy.

include(JucePatches)

nure_patch_juce_unit(juce_gui_extra juce_gui_extra/juce_gui_extra.cpp
    MIRROR gui_extra
    SOURCES native/juce_linux_XEmbedComponent.cpp
    PATCHES "${PROJECT_SOURCE_DIR}/patches/juce/xembed-deferred-resize-after-delete.patch")
