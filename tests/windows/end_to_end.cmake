# The Windows programs end to end under Wine: the bundled example's run, a
# run that fails, and the viewer's conversions, compared with what the Linux
# build gives (golden/, dates and times masked: the clock cannot be frozen
# under Wine).
#
#   cmake -DEMULATOR=wine-run;PREFIX -DTERVALIS=tervalis.exe -DVIEWER=tervalis-view.exe
#         -DSOURCE=SOURCE_DIR -DWORK=FOLDER -P end_to_end.cmake
set(golden ${CMAKE_CURRENT_LIST_DIR}/golden)
set(failures 0)

function(masked file out)
  file(READ "${file}" text)
  string(REGEX REPLACE "[0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9]" "MM-DD-YYYY" text "${text}")
  string(REGEX REPLACE "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]" "HH:MM:SS" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(expect_same what actual expected_file)
  masked("${actual}" got)
  masked("${expected_file}" wanted)
  if(NOT got STREQUAL wanted)
    message(SEND_ERROR "${what}: ${actual} differs from ${expected_file}")
  else()
    message(STATUS "${what}: the same bytes as on Linux")
  endif()
endfunction()

function(run_in folder status_out)
  execute_process(COMMAND ${EMULATOR} ${ARGN} WORKING_DIRECTORY "${folder}" RESULT_VARIABLE status
                  OUTPUT_FILE "${folder}/screen.txt" ERROR_FILE "${folder}/errors.txt")
  set(${status_out} "${status}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# The example, as the README runs it.
file(COPY "${SOURCE}/examples/" DESTINATION "${WORK}/example")
run_in("${WORK}/example" status ${TERVALIS} tervalis.cfg)
if(NOT status EQUAL 0)
  file(READ "${WORK}/example/errors.txt" errors)
  message(SEND_ERROR "the example run ended with ${status}: ${errors}")
endif()
expect_same("the example's report" "${WORK}/example/Tervalis.PCB" "${golden}/example-report.pcb")
expect_same("the example's final screen" "${WORK}/example/screen.txt" "${golden}/example-screen.txt")
expect_same("the example's post log" "${WORK}/example/POSTLOG" "${SOURCE}/examples/POSTLOG")

# Every format of the viewer, from the example's report.
foreach(format pcb pipe ctrla ansi utf8ansi text)
  run_in("${WORK}/example" status ${VIEWER} --to ${format} -o converted.${format} Tervalis.PCB)
  if(NOT status EQUAL 0)
    file(READ "${WORK}/example/errors.txt" errors)
    message(SEND_ERROR "tervalis-view --to ${format} ended with ${status}: ${errors}")
  endif()
  expect_same("tervalis-view --to ${format}" "${WORK}/example/converted.${format}" "${golden}/example.${format}")
endforeach()
run_in("${WORK}/example" status ${VIEWER} --html Tervalis.PCB)
expect_same("tervalis-view --html" "${WORK}/example/screen.txt" "${golden}/example.html")

# A run whose NET file is missing: exit status 1, the error log's line and
# standard error's, as on Linux.
file(COPY "${SOURCE}/examples/" DESTINATION "${WORK}/missing")
file(REMOVE "${WORK}/missing/NET")
run_in("${WORK}/missing" status ${TERVALIS} tervalis.cfg)
if(NOT status EQUAL 1)
  message(SEND_ERROR "the run without its NET file ended with ${status}, not 1")
endif()
expect_same("the error log of a missing NET file" "${WORK}/missing/Tervalis.err" "${golden}/missing-net.err")
file(READ "${WORK}/missing/errors.txt" errors)
if(NOT errors MATCHES "^tervalis: NET file \"NET\" \\(configuration line 1")
  message(SEND_ERROR "standard error of a missing NET file: ${errors}")
endif()
if(NOT errors MATCHES "\\(error 53, File not found\\)")
  message(SEND_ERROR "standard error of a missing NET file names no error 53: ${errors}")
endif()

# No argument: the usage screen and exit status 2.
run_in("${WORK}/example" status ${TERVALIS})
if(NOT status EQUAL 2)
  message(SEND_ERROR "a run without an argument ended with ${status}, not 2")
endif()
