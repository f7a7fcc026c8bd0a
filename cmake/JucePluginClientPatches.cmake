# JUCE 7.0.5's VST3 and LV2 wrappers, compiled into our plug-in binaries, trust sizes stored
# inside a saved state: a damaged project file crashes the host before our own restore sees
# it; the VST3 wrapper stops serving every open window of the plug-in when one of them
# closes; and both let a host's window of another aspect ratio stretch the editor (VST3) or
# cut it off (LV2), and paint the rest of such a window black. Until Debian ships a
# JUCE without these faults, the plug-in compiles patched copies
# of those two wrapper sources (patches/juce/*.patch say what each fixes). The copies are made at
# configure time in the build tree; the installed JUCE is never touched. A patch that no
# longer applies (another JUCE) stops the configure: building the unpatched wrapper silently
# would bring the crash back.

find_program(NURE_PATCH_PROGRAM patch REQUIRED)

# Makes <build>/juce_patched/<format>/juce_audio_plugin_client/: the format's wrapper unit
# (unchanged) with the patched copy of the source it includes, next to links to the module's
# other folders (the source includes "../utility/..."). The unit then replaces JUCE's in the
# format's wrapper library, juce_audio_plugin_client_<format>, which only the plug-in's
# target of that format links: nothing else in the build compiles the patched copy.
function(nure_patch_juce_plugin_client format wrapper_source)
    set(patch_files ${ARGN})
    set(module "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set(library juce_audio_plugin_client_${format})
    set(unit "${module}/juce_audio_plugin_client_${format}.cpp")
    set(mirror "${CMAKE_BINARY_DIR}/juce_patched/${format}/juce_audio_plugin_client")
    set(staging "${CMAKE_BINARY_DIR}/juce_patched/${format}/staging")

    if(NOT TARGET ${library} OR NOT EXISTS "${module}/${wrapper_source}" OR NOT EXISTS "${unit}")
        message(FATAL_ERROR "JUCE's ${format} plug-in wrapper is not where ${patch_files} expect it")
    endif()

    get_target_property(sources ${library} INTERFACE_SOURCES)
    list(FIND sources "${unit}" unit_index)
    if(unit_index EQUAL -1)
        message(FATAL_ERROR "${library} does not compile ${unit} (it compiles: ${sources}); "
                            "the patched copy could not take its place")
    endif()

    # JUCE's sources have CRLF line ends; the patch is kept with LF ones.
    file(REMOVE_RECURSE "${staging}")
    file(READ "${module}/${wrapper_source}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    file(WRITE "${staging}/${wrapper_source}" "${text}")

    foreach(patch_file IN LISTS patch_files)
        execute_process(
            COMMAND "${NURE_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                    -d "${staging}" -i "${patch_file}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${patch_file} no longer applies to ${module}/${wrapper_source}:\n${output}\n"
                                "The JUCE in use differs from the one the patch was made for. Check whether that "
                                "JUCE still has the fault the patch describes, then update or remove the patch.")
        endif()
    endforeach()

    # Only a changed copy is rewritten, so a new configure does not recompile the wrapper.
    configure_file("${staging}/${wrapper_source}" "${mirror}/${wrapper_source}" COPYONLY)
    configure_file("${unit}" "${mirror}/juce_audio_plugin_client_${format}.cpp" COPYONLY)
    file(REMOVE_RECURSE "${staging}")

    get_filename_component(patched_folder "${wrapper_source}" DIRECTORY)
    file(GLOB module_entries LIST_DIRECTORIES true RELATIVE "${module}" "${module}/*")
    foreach(entry IN LISTS module_entries)
        if(IS_DIRECTORY "${module}/${entry}" AND NOT entry STREQUAL patched_folder)
            file(REMOVE "${mirror}/${entry}")
            file(CREATE_LINK "${module}/${entry}" "${mirror}/${entry}" SYMBOLIC)
        endif()
    endforeach()

    list(REMOVE_AT sources ${unit_index})
    list(INSERT sources ${unit_index} "${mirror}/juce_audio_plugin_client_${format}.cpp")
    set_property(TARGET ${library} PROPERTY INTERFACE_SOURCES "${sources}")

    # A changed patch or JUCE source re-runs the configure, which makes the copy again.
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${patch_files} "${module}/${wrapper_source}" "${unit}")
endfunction()

nure_patch_juce_plugin_client(VST3 VST3/juce_VST3_Wrapper.cpp
    "${PROJECT_SOURCE_DIR}/patches/juce/vst3-wrapper-private-data-size.patch"
    "${PROJECT_SOURCE_DIR}/patches/juce/vst3-wrapper-run-loop-per-window.patch"
    "${PROJECT_SOURCE_DIR}/patches/juce/vst3-wrapper-editor-fits-host-size.patch")
nure_patch_juce_plugin_client(LV2 LV2/juce_LV2_Client.cpp
    "${PROJECT_SOURCE_DIR}/patches/juce/lv2-client-state-size-prefix.patch"
    "${PROJECT_SOURCE_DIR}/patches/juce/lv2-client-editor-fits-host-window.patch")
