# What `cmake --install` puts in place, and the Debian package CPack makes of the same files
# (scripts/package): the program, its desktop entry, icons at the sizes launchers ask for, the
# file types it opens that the shared MIME database lacks, what software centres show
# (AppStream metainfo), the manual page, the changelog and the licence.
include(GNUInstallDirs)

install(TARGETS scrivora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES res/scrivora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES res/scrivora-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME scrivora.xml)
foreach(size 16 32 48 64 128 256)
  install(FILES res/icons/scrivora-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME scrivora.png)
endforeach()
install(FILES res/icons/scrivora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

configure_file(res/scrivora.metainfo.xml ${PROJECT_BINARY_DIR}/org.example.scrivora.metainfo.xml
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/org.example.scrivora.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page and the changelog, compressed as Debian keeps them: gzip at its best, with
# neither name nor time stamp inside, so the same sources make the same package.
configure_file(res/scrivora.1 ${PROJECT_BINARY_DIR}/scrivora.1 @ONLY)
find_program(SCRIVORA_GZIP gzip REQUIRED)
foreach(doc scrivora.1 changelog)
  if(doc STREQUAL "changelog")
    set(source ${PROJECT_SOURCE_DIR}/res/changelog)
  else()
    set(source ${PROJECT_BINARY_DIR}/${doc})
  endif()
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${doc}.gz
                     COMMAND ${SCRIVORA_GZIP} -9 -n -c ${source} > ${PROJECT_BINARY_DIR}/${doc}.gz
                     DEPENDS ${source} VERBATIM)
  list(APPEND scrivora_docs ${PROJECT_BINARY_DIR}/${doc}.gz)
endforeach()
add_custom_target(scrivora_docs ALL DEPENDS ${scrivora_docs})
install(FILES ${PROJECT_BINARY_DIR}/scrivora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/scrivora)

# The licence in Debian's machine-readable copyright format, made from LICENSE: its permission
# text as the licence paragraph, one space in, an empty line written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE scrivora_licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${scrivora_licence}")
set(scrivora_copyright "${CMAKE_MATCH_1}")
string(FIND "${scrivora_licence}" "Permission is hereby granted" scrivora_permission)
string(SUBSTRING "${scrivora_licence}" ${scrivora_permission} -1 scrivora_licence)
string(STRIP "${scrivora_licence}" scrivora_licence)
string(REPLACE "\n\n" "\n.\n" scrivora_licence "${scrivora_licence}")
string(REPLACE "\n" "\n " scrivora_licence "${scrivora_licence}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Scrivora

Files: *
Copyright: ${scrivora_copyright}
License: Expat
 ${scrivora_licence}
")
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/scrivora)

# The Debian package. Its Depends are what dpkg-shlibdeps finds the program linked against,
# plus what it reads or opens at run time: the DejaVu font it falls back to, the console fonts
# its DOS face is drawn from, and libcups, opened when the first print job is sent.
set(SCRIVORA_MAINTAINER "Scrivora developers <scrivora-devel@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scrivora)
set(CPACK_PACKAGE_VENDOR "Scrivora developers")
set(CPACK_PACKAGE_CONTACT "${SCRIVORA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text editor for DOS-era text, byte for byte")
# The long description, wrapped as dpkg shows it.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Scrivora shows every byte of a file as its DOS code page 437 glyph (box"
  "drawing, shades, faces and notes) and saves the very same bytes back: no"
  "code-page conversion ever touches the document. Made for NFO and DIZ files,"
  "ANSI and ASCII art and old README files, of any size."
  ""
  "Around that it is a plain editor with one window and one document: open,"
  "save, print, undo, the clipboard, word wrap and font size.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SCRIVORA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, console-data, libcups2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
include(CPack)
