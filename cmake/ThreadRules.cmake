# The switch that makes the thread rules our headers state ("message thread only", "never the
# audio thread"; framework/ThreadRules.h) checkable: NURE_CHECK_THREAD_RULES=1 in the sanitizer
# builds of the test command, where a broken rule aborts; nothing anywhere else. Every target
# that compiles our own sources links it (next to nure_warnings), so that all of them see the
# rules alike; JUCE's compiled copies stay as they are.
add_library(nure_thread_rules INTERFACE)
if(NURE_ASAN OR NURE_TSAN)
    target_compile_definitions(nure_thread_rules INTERFACE NURE_CHECK_THREAD_RULES=1)
endif()
