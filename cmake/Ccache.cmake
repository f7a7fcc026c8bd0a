# Compiler caching: CI rebuilds from a clean clone on small machines, so every
# object that did not change comes from the cache.
find_program(NURE_CCACHE ccache)
if(NURE_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${NURE_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${NURE_CCACHE}")
endif()
