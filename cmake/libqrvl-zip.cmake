# The Windows zip of libqrvl, qrvl-VERSION-win64.zip or -win32.zip in
# packages/ of the build folder (target libqrvl_zip): qrvl.dll, its import
# library, qrvl.def, qrvl.h, README.txt and LICENSE.txt, and on 64-bit the
# qrvl tool. The host authors' zip of qrvl0032.dll is CPack's (packaging.cmake).
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_qrvl_zip_arch win64)
  set(QRVL_WINDOWS_NAME 64-bit)
  set(_qrvl_lib_machine x64)
else()
  set(_qrvl_zip_arch win32)
  set(QRVL_WINDOWS_NAME 32-bit)
  set(_qrvl_lib_machine x86)
endif()
set(QRVL_ZIP_LIB_LINE "      lib /def:lib\\qrvl.def /machine:${_qrvl_lib_machine} /out:qrvl.lib")
set(QRVL_ZIP_TOOL_LINE "")
set(QRVL_ZIP_TOOL_TEXT "")
# The tool ships in the 64-bit zip only.
set(_qrvl_zip_tool FALSE)
if(TARGET qrvl AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_qrvl_zip_tool TRUE)
  set(QRVL_ZIP_TOOL_LINE "  bin/qrvl.exe            the qrvl tool\n")
  file(READ ${PROJECT_SOURCE_DIR}/docs/qrvl-exe-windows.txt QRVL_ZIP_TOOL_TEXT)
  # An edit of the text configures again, so the zip's README follows it.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/qrvl-exe-windows.txt)
  set(QRVL_ZIP_TOOL_TEXT "\n${QRVL_ZIP_TOOL_TEXT}")
endif()
set(_qrvl_zip_top qrvl-${QRVL_LIB_VERSION}-${_qrvl_zip_arch})
set(_qrvl_zip_work ${PROJECT_BINARY_DIR}/libqrvl-zip)
set(_qrvl_zip_dir ${_qrvl_zip_work}/${_qrvl_zip_top})
set(_qrvl_zip ${PROJECT_BINARY_DIR}/packages/${_qrvl_zip_top}.zip)
configure_file(${PROJECT_SOURCE_DIR}/docs/libqrvl-windows.txt ${_qrvl_zip_work}/README.txt @ONLY NEWLINE_STYLE CRLF)

set(_qrvl_zip_tool_commands)
set(_qrvl_zip_depends libqrvl)
if(_qrvl_zip_tool)
  set(_qrvl_zip_tool_commands COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:qrvl> ${_qrvl_zip_dir}/bin/qrvl.exe)
  list(APPEND _qrvl_zip_depends qrvl)
endif()
add_custom_command(OUTPUT ${_qrvl_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_qrvl_zip_dir} ${_qrvl_zip}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_qrvl_zip_dir}/bin ${_qrvl_zip_dir}/lib ${_qrvl_zip_dir}/include
          ${PROJECT_BINARY_DIR}/packages
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:libqrvl> ${_qrvl_zip_dir}/bin/qrvl.dll
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_LINKER_FILE:libqrvl> ${_qrvl_zip_dir}/lib/libqrvl.dll.a
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/src/api/qrvl.def ${_qrvl_zip_dir}/lib/qrvl.def
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/include/qrvl.h ${_qrvl_zip_dir}/include/qrvl.h
  COMMAND ${CMAKE_COMMAND} -E copy ${_qrvl_zip_work}/README.txt ${_qrvl_zip_dir}/README.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${_qrvl_zip_dir}/LICENSE.txt
  ${_qrvl_zip_tool_commands}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${_qrvl_zip} --format=zip ${_qrvl_zip_top}
  WORKING_DIRECTORY ${_qrvl_zip_work}
  DEPENDS ${_qrvl_zip_depends} ${PROJECT_SOURCE_DIR}/src/api/qrvl.def ${PROJECT_SOURCE_DIR}/include/qrvl.h
          ${_qrvl_zip_work}/README.txt ${PROJECT_SOURCE_DIR}/LICENSE
  VERBATIM)
add_custom_target(libqrvl_zip DEPENDS ${_qrvl_zip})
