# cmake -DTOOL=<nure-render> -DWORK_DIR=<folder> -P RenderToolArgumentsTest.cmake
#
# What the render tool answers on its command line before it renders anything: asked for help it
# prints the usage on standard output and succeeds; bad arguments name the fault on standard error,
# followed by the usage, and exit with code 2.

cmake_minimum_required(VERSION 3.25)

function(fail message)
    message(FATAL_ERROR "${message}")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# arguments (","-separated) | exit code | text standard output starts with | text standard error holds
set(cases
    "--help|0|usage: nure-render|"
    "-h|0|usage: nure-render|"
    "--signal,sine:1000,--help|0|usage: nure-render|"
    "--floor|2||--floor needs a value"
    "--speed,fast,--signal,noise,--out,x.png|2||--speed expects a number"
    "--out|2||--out needs a value")

foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 arguments)
    list(GET fields 1 expected_code)
    list(GET fields 2 expected_out)
    list(GET fields 3 expected_err)
    string(REPLACE "," ";" arguments "${arguments}")

    execute_process(COMMAND "${TOOL}" ${arguments}
                    WORKING_DIRECTORY "${WORK_DIR}"
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)

    if(NOT code STREQUAL expected_code)
        fail("nure-render ${arguments}: exit code ${code}, expected ${expected_code}\nstdout: ${out}\nstderr: ${err}")
    endif()

    if(expected_code EQUAL 0)
        string(FIND "${out}" "${expected_out}" at)
        if(NOT at EQUAL 0)
            fail("nure-render ${arguments}: standard output does not start with \"${expected_out}\":\n${out}")
        endif()
        if(NOT err STREQUAL "")
            fail("nure-render ${arguments}: wrote to standard error:\n${err}")
        endif()
    else()
        string(FIND "${err}" "${expected_err}" at)
        string(FIND "${err}" "usage: nure-render" usage_at)
        if(at EQUAL -1 OR usage_at EQUAL -1)
            fail("nure-render ${arguments}: standard error lacks \"${expected_err}\" or the usage:\n${err}")
        endif()
    endif()
endforeach()
