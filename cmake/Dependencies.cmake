# Debian's JUCE builds its modules against the system's libraries instead of
# the copies JUCE normally compiles in; they are linked here through pkg-config.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(NURE_SYSLIBS REQUIRED IMPORTED_TARGET
    zlib libpng libjpeg flac vorbis vorbisenc vorbisfile ogg freetype2 fontconfig libcurl)
pkg_check_modules(NURE_FFTW REQUIRED IMPORTED_TARGET fftw3f)
# The analysis plans its transforms itself and makes FFTW's planner safe against
# other planners in the process (JUCE's, another plug-in's): that call lives in
# FFTW's threads library, which has no pkg-config file of its own.
find_library(NURE_FFTW_THREADS_LIBRARY NAMES fftw3f_threads HINTS ${NURE_FFTW_LIBRARY_DIRS} REQUIRED)

add_library(nure_system_libs INTERFACE)
target_link_libraries(nure_system_libs INTERFACE PkgConfig::NURE_SYSLIBS ${NURE_FFTW_THREADS_LIBRARY}
    PkgConfig::NURE_FFTW Threads::Threads ${CMAKE_DL_LIBS} rt)

# X11 for the window tests only (they create, map and move bare X windows); the
# plug-in itself reaches X11 through JUCE, which loads it at run time.
pkg_check_modules(NURE_X11 IMPORTED_TARGET x11)
# XTEST, with which the window tests move the pointer, press its buttons and type as a hand does.
pkg_check_modules(NURE_XTST IMPORTED_TARGET xtst)
