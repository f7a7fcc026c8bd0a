# High warning levels for our own code only; JUCE's sources keep their own settings.
add_library(nure_warnings INTERFACE)
target_compile_options(nure_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wunused -Wdouble-promotion -Wformat=2
    -Wno-missing-field-initializers)

# The sanitizer builds of the test command also check the thread rules our headers state
# (framework/ThreadRules.h): our own code only, so JUCE's compiled copies stay as they are.
if(NURE_ASAN OR NURE_TSAN)
    target_compile_definitions(nure_warnings INTERFACE NURE_CHECK_THREAD_RULES=1)
endif()
