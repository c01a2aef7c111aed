# Runs kavri-crm --dump-page and compares what it prints with a golden file.
#   cmake -DPROGRAM=... -DGOLDEN=... -DARGS="a;b;c" -P dump-page.cmake
execute_process(COMMAND ${PROGRAM} ${ARGS}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "exit ${rc}: ${err}")
endif()
file(READ ${GOLDEN} expected)
if(NOT out STREQUAL expected)
    file(WRITE ${GOLDEN}.actual "${out}")
    message(FATAL_ERROR "output differs from ${GOLDEN}; written to ${GOLDEN}.actual")
endif()
