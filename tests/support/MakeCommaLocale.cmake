# Makes the comma-decimal locale the tests run hosts in (tests/support/CommaLocale.h) in a folder
# of the build's own: a fresh machine or a CI image has no such locale compiled, and the system's
# locale folder may not be writable. localedef reads the locale sources of Debian's "locales"
# package. When it cannot make the locale, the build goes on; the tests that need it fail and say
# why (they never skip).
#   cmake -DLOCALEDEF=<localedef> -DFOLDER=<folder> -DNAME=de_DE -DCHARSET=UTF-8 -P MakeCommaLocale.cmake
set(target "${FOLDER}/${NAME}.${CHARSET}")
file(REMOVE_RECURSE "${target}")
file(MAKE_DIRECTORY "${FOLDER}")

if(LOCALEDEF)
    execute_process(COMMAND "${LOCALEDEF}" -i "${NAME}" -f "${CHARSET}" "${target}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
endif()

if(NOT EXISTS "${target}/LC_NUMERIC")
    file(REMOVE_RECURSE "${target}")
    message(WARNING "localedef could not make the locale ${NAME}.${CHARSET} in ${FOLDER} (${output}); "
                    "the tests in a comma-decimal locale will fail. Install Debian's \"locales\" package "
                    "(scripts/packages.sh) and build again.")
endif()
