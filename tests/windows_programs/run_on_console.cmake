# The example's run on a console under Wine (a pseudo-terminal made by
# script, where Wine gives a program a console), started by console_run:
# once to its end, once stopped by Ctrl-C while it waits for its report.
# Either way the console's mode and output code page are put back.
#
#   cmake -DEMULATOR=wine-run;PREFIX -DSCRIPT=script -DCONSOLE_RUN=console_run.exe -DTERVALIS=tervalis.exe
#         -DSOURCE=SOURCE_DIR -DWORK=FOLDER -P run_on_console.cmake
list(JOIN EMULATOR " " emulator_words)
file(REMOVE_RECURSE "${WORK}")

function(run_on_console folder verdict_out)
  file(COPY "${SOURCE}/examples/" DESTINATION "${folder}")
  file(WRITE "${folder}/Tervalis.PCB" "OLD REPORT\r\n")
  list(JOIN ARGN " " words)
  execute_process(COMMAND ${SCRIPT} -qec "${emulator_words} ${CONSOLE_RUN} verdict.txt ${words}" /dev/null
                  WORKING_DIRECTORY "${folder}" RESULT_VARIABLE status OUTPUT_FILE "${folder}/console.txt"
                  ERROR_FILE "${folder}/errors.txt")
  if(NOT status EQUAL 0 OR NOT EXISTS "${folder}/verdict.txt")
    message(FATAL_ERROR "console_run ${words} ended with ${status}; see ${folder}/console.txt")
  endif()
  file(READ "${folder}/verdict.txt" verdict)
  set(${verdict_out} "${verdict}" PARENT_SCOPE)
endfunction()

run_on_console("${WORK}/end" verdict end ${TERVALIS} tervalis.cfg)
if(NOT verdict STREQUAL "status 0; console put back\n")
  message(FATAL_ERROR "the run to its end: ${verdict}")
endif()
file(READ "${WORK}/end/Tervalis.PCB" report)
if(report STREQUAL "OLD REPORT\r\n")
  message(FATAL_ERROR "the run to its end wrote no report")
endif()

# STATUS_CONTROL_C_EXIT, as Ctrl-C ends a console program.
run_on_console("${WORK}/interrupted" verdict interrupt Tervalis.PCB ${TERVALIS} tervalis.cfg)
if(NOT verdict STREQUAL "status 3221225786; console put back\n")
  message(FATAL_ERROR "the run stopped by Ctrl-C: ${verdict}")
endif()
message(STATUS "the console was put back after the run's end and after Ctrl-C")
