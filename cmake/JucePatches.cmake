# Patched copies of JUCE 7.0.5 sources, made at configure time in the build tree; the installed
# JUCE is never touched. Each patch file (patches/juce/*.patch) says in its header what it fixes
# and why. A patch that no longer applies (another JUCE) stops the configure: building the
# unpatched source silently would bring the fault back.

find_program(NURE_PATCH_PROGRAM patch REQUIRED)

# nure_patch_juce_unit(<library> <unit> MIRROR <name> SOURCES <file>... PATCHES <patch>...)
#
# <library> is the JUCE interface library whose INTERFACE_SOURCES compile <unit> (a path inside
# a module folder of JUCE_MODULES_DIR, e.g. juce_gui_basics/juce_gui_basics.cpp); SOURCES are
# the files the unit includes that the patches change (paths inside the module folder, which
# the patches use too, applied with -p1 from the module folder).
#
# Makes <build>/juce_patched/<name>/<module>/: the unit (unchanged) and the patched copies of
# SOURCES, next to links to everything else of the module, so every relative include of the
# unit finds what it always found. The copy of the unit then takes the original's place in
# <library>: every target that links <library> compiles the patched sources, and nothing
# compiles the unpatched ones.
function(nure_patch_juce_unit library unit)
    cmake_parse_arguments(ARG "" "MIRROR" "SOURCES;PATCHES" ${ARGN})
    string(REGEX MATCH "^[^/]+" module_name "${unit}")
    string(REGEX REPLACE "^[^/]+/" "" unit_in_module "${unit}")
    set(module "${JUCE_MODULES_DIR}/${module_name}")
    set(mirror "${CMAKE_BINARY_DIR}/juce_patched/${ARG_MIRROR}/${module_name}")
    set(staging "${CMAKE_BINARY_DIR}/juce_patched/${ARG_MIRROR}/staging")

    if(NOT TARGET ${library} OR NOT EXISTS "${JUCE_MODULES_DIR}/${unit}")
        message(FATAL_ERROR "JUCE's ${unit} is not where ${ARG_PATCHES} expect it")
    endif()

    get_target_property(sources ${library} INTERFACE_SOURCES)
    list(FIND sources "${JUCE_MODULES_DIR}/${unit}" unit_index)
    if(unit_index EQUAL -1)
        message(FATAL_ERROR "${library} does not compile ${JUCE_MODULES_DIR}/${unit} (it compiles: ${sources}); "
                            "the patched copy could not take its place")
    endif()

    # JUCE's sources have CRLF line ends; the patches are kept with LF ones.
    file(REMOVE_RECURSE "${staging}")
    set(folders_on_path "")
    foreach(source IN LISTS ARG_SOURCES)
        if(NOT EXISTS "${module}/${source}")
            message(FATAL_ERROR "JUCE's ${module}/${source} is not where ${ARG_PATCHES} expect it")
        endif()
        file(READ "${module}/${source}" text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE "${staging}/${source}" "${text}")

        get_filename_component(folder "${source}" DIRECTORY)
        while(folder)
            list(APPEND folders_on_path "${folder}")
            get_filename_component(folder "${folder}" DIRECTORY)
        endwhile()
    endforeach()
    list(REMOVE_DUPLICATES folders_on_path)

    foreach(patch_file IN LISTS ARG_PATCHES)
        execute_process(
            COMMAND "${NURE_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                    -d "${staging}" -i "${patch_file}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${patch_file} no longer applies to ${module} (${ARG_SOURCES}):\n${output}\n"
                                "The JUCE in use differs from the one the patch was made for. Check whether that "
                                "JUCE still has the fault the patch describes, then update or remove the patch.")
        endif()
    endforeach()

    # A mirror made by an earlier configure with fewer patched sources holds links to JUCE's own
    # files and folders where copies now go: writing through such a link would change the
    # installed JUCE (a folder first, so that what lies below it is looked at in the mirror).
    set(own_paths ${folders_on_path} ${ARG_SOURCES} ${unit_in_module})
    list(SORT own_paths)
    foreach(path IN LISTS own_paths)
        if(IS_SYMLINK "${mirror}/${path}")
            file(REMOVE "${mirror}/${path}")
        endif()
    endforeach()

    # Only a changed copy is rewritten, so a new configure does not recompile the unit.
    foreach(source IN LISTS ARG_SOURCES)
        configure_file("${staging}/${source}" "${mirror}/${source}" COPYONLY)
    endforeach()
    configure_file("${module}/${unit_in_module}" "${mirror}/${unit_in_module}" COPYONLY)
    file(REMOVE_RECURSE "${staging}")

    # A source that is no longer patched is linked again, and the link carries the original's
    # old time: the build would keep the unit compiled with the dropped patch. When the list of
    # patched sources changes, the unit's copy is touched so that it is compiled again.
    set(sources_record "${CMAKE_BINARY_DIR}/juce_patched/${ARG_MIRROR}/patched-sources.txt")
    set(recorded_sources "")
    if(EXISTS "${sources_record}")
        file(READ "${sources_record}" recorded_sources)
    endif()
    if(NOT recorded_sources STREQUAL "${ARG_SOURCES}")
        file(TOUCH "${mirror}/${unit_in_module}")
        file(WRITE "${sources_record}" "${ARG_SOURCES}")
    endif()

    # Links to the rest, in the module folder and in every folder that holds a patched copy.
    set(own_entries ${ARG_SOURCES} ${unit_in_module} ${folders_on_path})
    foreach(folder IN ITEMS "" ${folders_on_path})
        if(folder)
            set(prefix "${folder}/")
        else()
            set(prefix "")
        endif()
        file(GLOB entries LIST_DIRECTORIES true RELATIVE "${module}" "${module}/${prefix}*")
        foreach(entry IN LISTS entries)
            list(FIND own_entries "${entry}" own_index)
            if(own_index EQUAL -1)
                # A folder of copies that an earlier configure made for a patch no longer used
                # goes as a whole (links inside it are removed, never what they point to).
                if(IS_DIRECTORY "${mirror}/${entry}" AND NOT IS_SYMLINK "${mirror}/${entry}")
                    file(REMOVE_RECURSE "${mirror}/${entry}")
                else()
                    file(REMOVE "${mirror}/${entry}")
                endif()
                file(CREATE_LINK "${module}/${entry}" "${mirror}/${entry}" SYMBOLIC)
            endif()
        endforeach()
    endforeach()

    list(REMOVE_AT sources ${unit_index})
    list(INSERT sources ${unit_index} "${mirror}/${unit_in_module}")
    set_property(TARGET ${library} PROPERTY INTERFACE_SOURCES "${sources}")

    # A changed patch or JUCE source re-runs the configure, which makes the copies again.
    list(TRANSFORM ARG_SOURCES PREPEND "${module}/" OUTPUT_VARIABLE original_sources)
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${ARG_PATCHES} ${original_sources} "${JUCE_MODULES_DIR}/${unit}")
endfunction()
