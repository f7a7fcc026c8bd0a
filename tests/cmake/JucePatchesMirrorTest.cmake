# cmake -DNURE_SOURCE_DIR=<tree> -DWORK_DIR=<empty folder> -P JucePatchesMirrorTest.cmake
#
# The patched copies of JUCE sources (cmake/JucePatches.cmake) in a build tree that is configured
# again with more patched sources than before, as a checkout that gains a patch does: the first
# configure left links to the module's own files and folders where the second one puts patched
# copies. The second configure must replace those links, never write through them into the
# module (the installed JUCE, shared by every build on the machine). A stand-in module in
# WORK_DIR takes JUCE's place.

function(fail message)
    message(FATAL_ERROR "${message}")
endfunction()

set(module_root "${WORK_DIR}/modules")
set(module "${module_root}/fake_module")
set(project "${WORK_DIR}/project")
set(build "${WORK_DIR}/build")
file(REMOVE_RECURSE "${WORK_DIR}")

# The module: its unit, a file beside it and two in a folder, each holding one line.
set(files fake_module.cpp top.cpp sub/first.cpp sub/second.cpp)
foreach(f IN LISTS files)
    file(WRITE "${module}/${f}" "original ${f}\n")
endforeach()

# One patch per file that gets patched, each turning its line into "patched <file>".
foreach(f IN ITEMS top.cpp sub/first.cpp)
    string(MAKE_C_IDENTIFIER "${f}" name)
    file(WRITE "${project}/patches/${name}.patch"
         "--- a/${f}\n+++ b/${f}\n@@ -1 +1 @@\n-original ${f}\n+patched ${f}\n")
endforeach()

file(WRITE "${project}/CMakeLists.txt" [=[
cmake_minimum_required(VERSION 3.22)
project(mirror_test NONE)
list(APPEND CMAKE_MODULE_PATH "${NURE_SOURCE_DIR}/cmake")
include(JucePatches)
add_library(fake INTERFACE)
set_property(TARGET fake PROPERTY INTERFACE_SOURCES "${JUCE_MODULES_DIR}/fake_module/fake_module.cpp")
set(patches)
foreach(source IN LISTS PATCHED)
    string(MAKE_C_IDENTIFIER "${source}" name)
    list(APPEND patches "${PROJECT_SOURCE_DIR}/patches/${name}.patch")
endforeach()
nure_patch_juce_unit(fake fake_module/fake_module.cpp MIRROR fake SOURCES ${PATCHED} PATCHES ${patches})
]=])

function(configure_with patched)
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${project}" -B "${build}" "-DNURE_SOURCE_DIR=${NURE_SOURCE_DIR}"
                            "-DJUCE_MODULES_DIR=${module_root}" "-DPATCHED=${patched}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        fail("configuring with the patched sources ${patched} failed:\n${output}")
    endif()
endfunction()

# First only the file beside the unit is patched: the folder and its files are linked.
configure_with("top.cpp")
set(mirror "${build}/juce_patched/fake/fake_module")
if(NOT IS_SYMLINK "${mirror}/sub")
    fail("the first configure should have linked the unpatched folder sub (the case this test is about)")
endif()

# Then a file in that folder as well: the folder becomes one of copies and links.
configure_with("top.cpp;sub/first.cpp")

foreach(f IN LISTS files)
    if(IS_SYMLINK "${module}/${f}" OR NOT EXISTS "${module}/${f}")
        fail("the module's ${f} was replaced by a link or removed: the configure wrote through the mirror's links")
    endif()
    file(READ "${module}/${f}" text)
    if(NOT text STREQUAL "original ${f}\n")
        fail("the module's ${f} now reads '${text}': the configure wrote through the mirror's links")
    endif()
endforeach()

if(IS_SYMLINK "${mirror}/sub")
    fail("the mirror's folder sub is still a link to the module's")
endif()

foreach(f IN ITEMS top.cpp sub/first.cpp)
    if(IS_SYMLINK "${mirror}/${f}")
        fail("the mirror's ${f} is a link, not a patched copy")
    endif()
    file(READ "${mirror}/${f}" text)
    if(NOT text STREQUAL "patched ${f}\n")
        fail("the mirror's ${f} reads '${text}', not the patched line")
    endif()
endforeach()

if(NOT IS_SYMLINK "${mirror}/sub/second.cpp")
    fail("the mirror's sub/second.cpp (not patched) should be a link to the module's")
endif()

# And back: fewer patched sources again (first the file beside the unit, then the folder's)
# leave the module alone too, and what is no longer patched is linked again.
# The unit's copy is given an old time first: it must be compiled again once a patch is dropped
# (the link that replaces a patched copy carries the original's old time, which a build tool
# takes for "unchanged").
function(expect_unit_touched_by patched)
    execute_process(COMMAND touch -d "2001-01-01 00:00:00" "${mirror}/fake_module.cpp")
    configure_with("${patched}")
    file(TIMESTAMP "${mirror}/fake_module.cpp" year "%Y")
    if(year STREQUAL "2001")
        fail("after configuring with only ${patched} the unit's copy keeps its old time: the build would not compile it again")
    endif()
endfunction()

expect_unit_touched_by("sub/first.cpp")
expect_unit_touched_by("top.cpp")

foreach(f IN LISTS files)
    file(READ "${module}/${f}" text)
    if(IS_SYMLINK "${module}/${f}" OR NOT text STREQUAL "original ${f}\n")
        fail("the module's ${f} was changed after dropping patches (it reads '${text}')")
    endif()
endforeach()

if(NOT IS_SYMLINK "${mirror}/sub")
    fail("the mirror's folder sub, no longer patched, is not a link to the module's again")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
