# ctest lists a skipped test by name alone; after the tests, it runs a script
# that prints the reason each skipped test gave. ctest reads this file from
# the top of the build folder.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/CTestCustom.cmake
     CONTENT "set(CTEST_CUSTOM_POST_TEST \"sh \\\"${CMAKE_CURRENT_LIST_DIR}/report_skipped_tests.sh\\\" \\\"${CMAKE_BINARY_DIR}/Testing/Temporary/LastTest.log\\\"\")\n")
