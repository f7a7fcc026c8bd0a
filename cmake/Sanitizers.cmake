# ThreadSanitizer build of the analysis code and its tests (JUCE included, so
# that every atomic and lock is seen by the sanitizer).
if(NURE_TSAN)
    add_compile_options(-fsanitize=thread -g -O1)
    add_link_options(-fsanitize=thread)
endif()

# AddressSanitizer and UndefinedBehaviourSanitizer over everything (JUCE included),
# for a developer's check of memory errors; not part of the regular test run.
option(NURE_ASAN "Build everything with AddressSanitizer and UBSan" OFF)
if(NURE_ASAN)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
endif()
