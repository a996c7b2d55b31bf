# Installing and the Debian package: the two programs in bin/, their man
# pages in section 1, the examples under the documentation folder.

include(GNUInstallDirs)

install(TARGETS tervalis tervalis-view RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The page names the examples folder under the prefix the files are
# installed to, which cpack chooses only when it installs.
install(CODE "
  set(TERVALIS_EXAMPLES_FOLDER \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/examples\")
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/man/tervalis.1.in\" \"${CMAKE_CURRENT_BINARY_DIR}/man/tervalis.1\" @ONLY)
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/tervalis.1 man/tervalis-view.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        PATTERN "__pycache__" EXCLUDE
        PATTERN "Tervalis.PCB" EXCLUDE
        PATTERN "Tervalis.err" EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tervalis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tervalis")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS report of Internet mail and newsgroup statistics")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tervalis maintainers <tervalis@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; CPack indents it and puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tervalis reads the logs of a BBS's Internet mail gateway (the NET file, the
gateway database, the post log and an exclusion list) after each mail run
and rebuilds one report: a BBS display file in code page 437 with PCB @X
colour codes, listing the last mail runs with their transfer rates, the
newsgroups and the conferences that carry them, and the messages of the
last mail run.

tervalis-view shows such a display file as callers see it: in colour on a
terminal, as a standalone HTML page or as plain text.")
# The programs need only the C and C++ run-time libraries; let the package
# tools name the versions when they are there.
find_program(TERVALIS_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TERVALIS_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
