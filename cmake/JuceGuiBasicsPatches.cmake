# JUCE 7.0.5's Linux peer clears an opaque window's backing image before every repaint and
# makes it ARGB, so that drawing an opaque picture converts it pixel by pixel: the live
# spectrogram in Scroll mode cost the host's message thread several times what one copy of
# its pixels costs (patches/juce/linux-peer-opaque-window-image.patch says what changes). And a
# window that gets the keyboard focus back hands it to the component that had it before the
# loss, even when another one took it meanwhile: a text field opened then kept its caret while
# its keys went elsewhere (patches/juce/component-peer-focus-gain-keeps-focused-child.patch).
# And X events that a call made outside JUCE's input handler reads from the connection waited
# in Xlib's queue until the X server sent something more: a window or an embedding kept its
# old size meanwhile (patches/juce/linux-x11-events-read-elsewhere-are-handled.patch).
# Every target that compiles juce_gui_basics gets the patched copy: the plug-ins, and the
# test and tool programs, so that the tests see the path the plug-in ships.

include(JucePatches)

nure_patch_juce_unit(juce_gui_basics juce_gui_basics/juce_gui_basics.cpp
    MIRROR gui_basics
    SOURCES native/juce_linux_Windowing.cpp native/x11/juce_linux_XWindowSystem.cpp windows/juce_ComponentPeer.cpp
    PATCHES "${PROJECT_SOURCE_DIR}/patches/juce/linux-peer-opaque-window-image.patch"
            "${PROJECT_SOURCE_DIR}/patches/juce/component-peer-focus-gain-keeps-focused-child.patch"
            "${PROJECT_SOURCE_DIR}/patches/juce/linux-x11-events-read-elsewhere-are-handled.patch")
