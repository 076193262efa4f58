# CPack: a .deb on Linux (library, header, CMake and pkg-config files, the
# qrvl tool); the Windows zip is made from the 32-bit DLL build.
set(CPACK_PACKAGE_NAME "qrvl0032")
set(CPACK_PACKAGE_VENDOR "qrvl0032 developers")
set(CPACK_PACKAGE_CONTACT "qrvl0032 developers <qrvl0032-devel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "RTF to HTML converter library and command-line tool")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
if(WIN32)
  # The zip carries the very DLL the export checks looked at.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_PACKAGE_FILE_NAME "qrvl0032-${PROJECT_VERSION}-win32")
  else()
    set(CPACK_PACKAGE_FILE_NAME "qrvl0032-${PROJECT_VERSION}-win64")
  endif()
else()
  set(CPACK_STRIP_FILES ON)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "text")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "RTF to HTML converter libraries and command-line tool
 libqrvl turns RTF documents into safe HTML5 pages or UTF-8 text, every
 word in Unicode, from files, memory or a stream, on any number of threads.
 libqrvl0032 writes the 8-bit HTML pages of its fixed six-function API,
 reads text files line by line, and asks a browser to open a local file.
 The package holds both shared libraries, their C headers, CMake and
 pkg-config files, and the qrvl command-line tool.")
# Library dependencies (libc, libstdc++, libgcc) come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)

if(NOT CPACK_GENERATOR)
  if(WIN32)
    set(CPACK_GENERATOR "ZIP")
  else()
    set(CPACK_GENERATOR "DEB")
  endif()
endif()
include(CPack)
