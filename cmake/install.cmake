# Install rules: the two shared libraries, each with its header, CMake
# package and pkg-config file; the qrvl tool and its manual page.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(WIN32)
  # What a Windows host author needs: the DLL, its import library, the
  # export table as .def files, the header and a README.
  install(TARGETS qrvl0032 RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
  install(FILES include/qrvl0032.h DESTINATION include)
  install(FILES src/legacy/frame/qrvl0032.def src/legacy/frame/qrvl0032-implib.def DESTINATION lib)
  install(FILES docs/host-authors.txt DESTINATION . RENAME README.txt)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  return()
endif()

# qrvl_install_library(TARGET NAME HEADER VERSION): the shared library
# TARGET with HEADER, the CMake package NAME (find_package(NAME), targets
# NAME::..., from cmake/NAMEConfig.cmake.in, compatible within a major
# version) and the pkg-config file NAME.pc (from cmake/NAME.pc.in).
function(qrvl_install_library target name header version)
  set(cmake_dir "${CMAKE_INSTALL_LIBDIR}/cmake/${name}")
  install(TARGETS ${target} EXPORT ${name}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT ${name}Targets NAMESPACE ${name}:: DESTINATION ${cmake_dir})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/${name}Config.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${name}Config.cmake
    INSTALL_DESTINATION ${cmake_dir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${name}ConfigVersion.cmake
    VERSION ${version} COMPATIBILITY SameMajorVersion)
  install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/${name}Config.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/${name}ConfigVersion.cmake
    DESTINATION ${cmake_dir})

  # The .pc file names the prefix the tree is installed under, which is
  # known only at install time (cmake --install --prefix, the .deb's /usr):
  # the configure step fills in the rest and leaves @QRVL_PC_PREFIX@ for then.
  set(pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  if(IS_ABSOLUTE "${pc_dir}")
    set(pc_destination "${pc_dir}")
  else()
    set(pc_destination "\${CMAKE_INSTALL_PREFIX}/${pc_dir}")
  endif()
  set(QRVL_PC_PREFIX "@QRVL_PC_PREFIX@")
  foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
      set(QRVL_PC_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
      set(QRVL_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${name}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc.in @ONLY)
  install(CODE "
    get_filename_component(QRVL_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
    configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/${name}.pc.in\" \"${CMAKE_CURRENT_BINARY_DIR}/pc/${name}.pc\" @ONLY)
    file(INSTALL DESTINATION \"${pc_destination}\" TYPE FILE
         FILES \"${CMAKE_CURRENT_BINARY_DIR}/pc/${name}.pc\")
  ")
endfunction()

qrvl_install_library(qrvl0032 qrvl0032 ${PROJECT_SOURCE_DIR}/include/qrvl0032.h ${PROJECT_VERSION})
# The licence where Debian keeps a package's: share/doc/PACKAGE/copyright.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/qrvl0032 RENAME copyright)
# libqrvl: the C API of qrvl.h (its version lives in the header).
qrvl_install_library(libqrvl qrvl ${PROJECT_SOURCE_DIR}/include/qrvl.h ${QRVL_LIB_VERSION})

if(QRVL_BUILD_CLI)
  install(TARGETS qrvl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The manual page is made by qrvl_manual from cli/qrvl.1.in and the
  # option tables, so it lists the options the tool reads; it goes out
  # compressed, as Debian's man expects it. A cross build (Windows) has no
  # manual page; a build whose programs run only under an emulator (-m32
  # under qemu-i386) runs the generator there.
  set(_qrvl_man ${CMAKE_CURRENT_BINARY_DIR}/man/qrvl.1)
  if(NOT CMAKE_CROSSCOMPILING)
    add_custom_command(OUTPUT ${_qrvl_man}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:qrvl_manual> ${CMAKE_CURRENT_SOURCE_DIR}/cli/qrvl.1.in ${_qrvl_man}
      DEPENDS qrvl_manual cli/qrvl.1.in VERBATIM)
    find_program(QRVL_GZIP gzip)
    if(QRVL_GZIP)
      add_custom_command(OUTPUT ${_qrvl_man}.gz
        COMMAND ${QRVL_GZIP} -9nkf ${_qrvl_man}
        DEPENDS ${_qrvl_man} VERBATIM)
      add_custom_target(qrvl_man ALL DEPENDS ${_qrvl_man}.gz)
      install(FILES ${_qrvl_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    else()
      add_custom_target(qrvl_man ALL DEPENDS ${_qrvl_man})
      install(FILES ${_qrvl_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endif()
endif()
