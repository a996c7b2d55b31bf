# The example's run under Wine while another program holds its report open
# without sharing it, and lets go once the run says that it waits: the run
# waits, says so at once on standard error, and then writes the report as
# it would alone. (A program that holds the report beyond the minute is
# tested in this process by driver/sharing_win32_test.cpp, on a stepped
# clock.)
#
#   cmake -DEMULATOR=wine-run;PREFIX -DHOLDER=hold_without_sharing.exe -DTERVALIS=tervalis.exe
#         -DSOURCE=SOURCE_DIR -DWORK=FOLDER -P run_while_held.cmake
file(REMOVE_RECURSE "${WORK}")
file(COPY "${SOURCE}/examples/" DESTINATION "${WORK}")
file(WRITE "${WORK}/Tervalis.PCB" "OLD REPORT\r\n")
execute_process(COMMAND ${EMULATOR} ${HOLDER} Tervalis.PCB ${TERVALIS} tervalis.cfg WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE status OUTPUT_FILE "${WORK}/screen.txt" ERROR_FILE "${WORK}/errors.txt")
file(READ "${WORK}/errors.txt" errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the run ended with ${status}: ${errors}")
endif()
set(notice "tervalis: waiting for another program to close report \"Tervalis.PCB\", which it holds open without sharing; giving up after 60 seconds\n")
if(NOT errors STREQUAL notice)
  message(FATAL_ERROR "standard error is not the wait's one line: ${errors}")
endif()
if(EXISTS "${WORK}/Tervalis.err")
  message(FATAL_ERROR "the run wrote an error log")
endif()
# The report as the run alone writes it, dates and times masked.
foreach(pair "${WORK}/Tervalis.PCB;got" "${SOURCE}/tests/windows/golden/example-report.pcb;wanted")
  list(GET pair 0 file)
  list(GET pair 1 name)
  file(READ "${file}" text)
  string(REGEX REPLACE "[0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9]" "MM-DD-YYYY" text "${text}")
  string(REGEX REPLACE "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]" "HH:MM:SS" text "${text}")
  set(${name} "${text}")
endforeach()
if(NOT got STREQUAL wanted)
  message(FATAL_ERROR "the report differs from the run's alone")
endif()
message(STATUS "the run waited for the program, said so, and wrote the report")
