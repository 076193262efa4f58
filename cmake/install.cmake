# Install rules: the header, the shared library with its CMake package and
# pkg-config file, the qrvl tool and its manual page.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QRVL_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/qrvl0032")

install(TARGETS qrvl0032 EXPORT qrvl0032Targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/qrvl0032.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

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

# The .pc file finds the prefix from its own place, so the tree stays
# relocatable (cmake --install --prefix, DESTDIR, the .deb).
set(QRVL_PC_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(QRVL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(QRVL_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(QRVL_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH _qrvl_up "/root/${QRVL_PC_DIR}" "/root")
  string(REGEX REPLACE "/$" "" _qrvl_up "${_qrvl_up}")
  set(QRVL_PC_PREFIX "\${pcfiledir}/${_qrvl_up}")
  set(QRVL_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(QRVL_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(cmake/qrvl0032.pc.in ${CMAKE_CURRENT_BINARY_DIR}/qrvl0032.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qrvl0032.pc DESTINATION ${QRVL_PC_DIR})

if(QRVL_BUILD_CLI)
  install(TARGETS qrvl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES cli/qrvl.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
