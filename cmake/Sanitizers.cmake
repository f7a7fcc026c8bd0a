# ThreadSanitizer build of the analysis code and its tests (JUCE included, so
# that every atomic and lock is seen by the sanitizer).
if(NURE_TSAN)
    add_compile_options(-fsanitize=thread -g -O1)
    add_link_options(-fsanitize=thread)
endif()
