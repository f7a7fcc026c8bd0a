# High warning levels for our own code only; JUCE's sources keep their own settings.
add_library(nure_warnings INTERFACE)
target_compile_options(nure_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wunused -Wdouble-promotion -Wformat=2
    -Wno-missing-field-initializers)
