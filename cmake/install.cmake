# Install rules: the header, the shared library with its CMake package and
# pkg-config file, the qrvl tool and its manual page.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(WIN32)
  # What a Windows host author needs: the DLL, its import library, the
  # export table as .def files, the header and a README.
  install(TARGETS qrvl0032 RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
  install(FILES include/qrvl0032.h DESTINATION include)
  install(FILES src/frame/qrvl0032.def src/frame/qrvl0032-implib.def DESTINATION lib)
  install(FILES docs/host-authors.txt DESTINATION . RENAME README.txt)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  return()
endif()

set(QRVL_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/qrvl0032")

install(TARGETS qrvl0032 EXPORT qrvl0032Targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/qrvl0032.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The licence where Debian keeps a package's: share/doc/PACKAGE/copyright.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/qrvl0032 RENAME copyright)

install(EXPORT qrvl0032Targets NAMESPACE qrvl0032:: DESTINATION ${QRVL_CMAKE_DIR})
configure_package_config_file(cmake/qrvl0032Config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qrvl0032Config.cmake
  INSTALL_DESTINATION ${QRVL_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qrvl0032ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/qrvl0032Config.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/qrvl0032ConfigVersion.cmake
  DESTINATION ${QRVL_CMAKE_DIR})

# The .pc file names the prefix the tree is installed under, which is known
# only at install time (cmake --install --prefix, the .deb's /usr): the
# configure step fills in the rest and leaves @QRVL_PC_PREFIX@ for then.
set(QRVL_PC_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${QRVL_PC_DIR}")
  set(_qrvl_pc_destination "${QRVL_PC_DIR}")
else()
  set(_qrvl_pc_destination "\${CMAKE_INSTALL_PREFIX}/${QRVL_PC_DIR}")
endif()
set(QRVL_PC_PREFIX "@QRVL_PC_PREFIX@")
foreach(_qrvl_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_qrvl_dir}}")
    set(QRVL_PC_${_qrvl_dir} "${CMAKE_INSTALL_${_qrvl_dir}}")
  else()
    set(QRVL_PC_${_qrvl_dir} "\${prefix}/${CMAKE_INSTALL_${_qrvl_dir}}")
  endif()
endforeach()
configure_file(cmake/qrvl0032.pc.in ${CMAKE_CURRENT_BINARY_DIR}/qrvl0032.pc.in @ONLY)
install(CODE "
  get_filename_component(QRVL_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/qrvl0032.pc.in\" \"${CMAKE_CURRENT_BINARY_DIR}/pc/qrvl0032.pc\" @ONLY)
  file(INSTALL DESTINATION \"${_qrvl_pc_destination}\" TYPE FILE
       FILES \"${CMAKE_CURRENT_BINARY_DIR}/pc/qrvl0032.pc\")
")

if(QRVL_BUILD_CLI)
  install(TARGETS qrvl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Manual pages go out compressed, as Debian's man expects them.
  find_program(QRVL_GZIP gzip)
  if(QRVL_GZIP)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/man/qrvl.1.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/cli/qrvl.1 ${CMAKE_CURRENT_BINARY_DIR}/man/qrvl.1
      COMMAND ${QRVL_GZIP} -9nf ${CMAKE_CURRENT_BINARY_DIR}/man/qrvl.1
      DEPENDS cli/qrvl.1 VERBATIM)
    add_custom_target(qrvl_man ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/qrvl.1.gz)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/qrvl.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES cli/qrvl.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()
