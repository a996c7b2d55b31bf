# Installing and the Debian package: the two programs in bin/, their man
# pages in section 1, the systemd units (not enabled), bash completion, the
# JSON Schema of the --json file in the data folder, and
# under the documentation folder the examples, the copyright and the
# changelog. Laid out as Debian's policy and lintian want a package.

include(GNUInstallDirs)

# Windows: a zip of the two programs, the README, the man pages as text and
# the example folder, side by side.
if(WIN32)
  install(TARGETS tervalis tervalis-view RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION .)
  install(CODE "
    set(tervalis_source_dir \"${CMAKE_CURRENT_SOURCE_DIR}\")
    set(tervalis_binary_dir \"${CMAKE_CURRENT_BINARY_DIR}\")
  ")
  install(CODE [[
    # The folders the page names, as the zip lays them out.
    set(TERVALIS_DOCUMENTS_FOLDER "the folder of tervalis.exe")
    set(TERVALIS_EXAMPLES_FOLDER "examples, beside tervalis.exe")
    set(TERVALIS_UNITS_FOLDER "(Linux only)")
    configure_file("${tervalis_source_dir}/man/tervalis.1.in" "${tervalis_binary_dir}/man/tervalis.1" @ONLY)
    foreach(page "${tervalis_binary_dir}/man/tervalis.1" "${tervalis_source_dir}/man/tervalis-view.1")
      get_filename_component(name "${page}" NAME_WE)
      # Plain text: no bold, underline or colour sequences.
      execute_process(COMMAND groff -man -Tutf8 -P-cbou "${page}"
                      OUTPUT_FILE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${name}.txt" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  ]])
  install(DIRECTORY examples/ DESTINATION examples
          PATTERN "__pycache__" EXCLUDE
          PATTERN "Tervalis.PCB" EXCLUDE
          PATTERN "Tervalis.err" EXCLUDE)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME tervalis)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_FILE_NAME tervalis-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

install(TARGETS tervalis tervalis-view RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cmake --install --strip, or the package) also drops the
# compiler's .comment and .note sections, as Debian's own packages do, with
# the target's objcopy: the host's may not read a cross-built program.
install(CODE "set(tervalis_objcopy \"${CMAKE_OBJCOPY}\")")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program tervalis tervalis-view)
      set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/${program}")
      if(EXISTS "${file}")
        execute_process(COMMAND "${tervalis_objcopy}" --remove-section=.comment --remove-section=.note "${file}"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
  endif()
]])

# The page names the documents and the units, and the service the program,
# under the prefix the files are installed to, which cpack chooses only when it
# installs. The man pages and the changelog are installed as gzip -9n makes
# them: best compression, no name and no time stamp, so that a rebuild gives
# the same bytes.
install(CODE "
  set(tervalis_source_dir \"${CMAKE_CURRENT_SOURCE_DIR}\")
  set(tervalis_binary_dir \"${CMAKE_CURRENT_BINARY_DIR}\")
  set(tervalis_docdir \"${CMAKE_INSTALL_DOCDIR}\")
  set(tervalis_bindir \"${CMAKE_INSTALL_BINDIR}\")
")
install(CODE [[
  set(TERVALIS_DOCUMENTS_FOLDER "${CMAKE_INSTALL_PREFIX}/${tervalis_docdir}")
  set(TERVALIS_EXAMPLES_FOLDER "${TERVALIS_DOCUMENTS_FOLDER}/examples")
  set(TERVALIS_UNITS_FOLDER "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
  set(TERVALIS_INSTALLED_PUBLISHER "${CMAKE_INSTALL_PREFIX}/lib/tervalis/tervalis-publish")
  configure_file("${tervalis_source_dir}/man/tervalis.1.in" "${tervalis_binary_dir}/man/tervalis.1" @ONLY)
  set(TERVALIS_INSTALLED_PROGRAM "${CMAKE_INSTALL_PREFIX}/${tervalis_bindir}/tervalis")
  set(TERVALIS_INSTALLED_VIEWER "${CMAKE_INSTALL_PREFIX}/${tervalis_bindir}/tervalis-view")
  configure_file("${tervalis_source_dir}/packaging/systemd/tervalis@.service.in"
                 "${tervalis_binary_dir}/systemd/tervalis@.service" @ONLY)
  file(MAKE_DIRECTORY "${tervalis_binary_dir}/compressed")
  foreach(source "${tervalis_binary_dir}/man/tervalis.1" "${tervalis_source_dir}/man/tervalis-view.1"
                 "${tervalis_source_dir}/packaging/changelog")
    get_filename_component(name "${source}" NAME)
    execute_process(COMMAND gzip -9n -c "${source}" OUTPUT_FILE "${tervalis_binary_dir}/compressed/${name}.gz"
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
]])
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/compressed/tervalis.1.gz ${CMAKE_CURRENT_BINARY_DIR}/compressed/tervalis-view.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/compressed/changelog.gz packaging/copyright README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tervalis)
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        PATTERN "__pycache__" EXCLUDE
        PATTERN "Tervalis.PCB" EXCLUDE
        PATTERN "Tervalis.err" EXCLUDE)

# What the service runs after a completed run to publish the report.
install(PROGRAMS packaging/systemd/tervalis-publish DESTINATION lib/tervalis)
# The systemd units, installed but not enabled.
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/systemd/tervalis@.service
              packaging/systemd/tervalis@.path packaging/systemd/tervalis@.timer
        DESTINATION lib/systemd/system)
# The JSON Schema of the --json file, for the programs that read it.
install(FILES packaging/schema/report.schema.json DESTINATION ${CMAKE_INSTALL_DATADIR}/tervalis)
# bash-completion loads a command's completion from the file of its name.
install(FILES packaging/bash-completion/tervalis packaging/bash-completion/tervalis-view
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tervalis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tervalis")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS report of Internet mail and newsgroup statistics")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Cross-built: the package is for the target, not for the host cpack runs on.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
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
terminal, as a standalone HTML page, as plain text or as a PNG picture of
the VGA text screen.")
# The programs need the C and C++ run-time libraries; let the package tools
# name the versions when they are there. tervalis-view loads libansilove
# only for --png, so the library scan does not see it: the package
# recommends it itself.
find_program(TERVALIS_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TERVALIS_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
if(TERVALIS_ANSILOVE_INCLUDE_DIR AND TERVALIS_ANSILOVE_LIBRARY)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libansilove1")
endif()
include(CPack)
