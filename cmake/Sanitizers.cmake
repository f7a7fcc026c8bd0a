# ThreadSanitizer build of the concurrency tests (JUCE included, so that every atomic
# and lock is seen by the sanitizer). Optimisation and debug information come from the
# build type.
if(NURE_TSAN)
    add_compile_options(-fsanitize=thread)
    add_link_options(-fsanitize=thread)
endif()

# AddressSanitizer and UndefinedBehaviourSanitizer over everything (JUCE included).
# Optimisation and debug information come from the build type (the test command uses
# -O1 -g1: fast to build, readable stacks).
option(NURE_ASAN "Build everything with AddressSanitizer and UBSan" OFF)
if(NURE_ASAN)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
