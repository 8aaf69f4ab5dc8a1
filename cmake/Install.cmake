# Installation and the Debian package.
#
#   cmake --install build --prefix DIR     installs into DIR (GNU layout)
#   cmake --build build --target package   makes frondel_<version>_<arch>.deb in build/
#
# Included right after project(): the version reaches the code as FRONDEL_VERSION, and
# the programs' install rule is run once the top directory has defined them.
include(GNUInstallDirs)

add_compile_definitions(FRONDEL_VERSION="${PROJECT_VERSION}")

set(FRONDEL_DATA_SOURCE ${PROJECT_SOURCE_DIR}/data)
# The program's read-only data; the executable finds it as ../share/frondel.
set(FRONDEL_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/frondel)

install(FILES ${FRONDEL_DATA_SOURCE}/FRONDEL.ini ${FRONDEL_DATA_SOURCE}/frondel.png
        DESTINATION ${FRONDEL_INSTALL_DATA})
install(DIRECTORY ${FRONDEL_DATA_SOURCE}/icons DESTINATION ${FRONDEL_INSTALL_DATA})

# Desktop integration.
install(FILES ${PROJECT_BINARY_DIR}/bin/frondel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${FRONDEL_DATA_SOURCE}/frondel-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME frondel.xml)
install(FILES ${FRONDEL_DATA_SOURCE}/frondel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${FRONDEL_DATA_SOURCE}/frondel-48.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
        RENAME frondel.png)
install(FILES ${FRONDEL_DATA_SOURCE}/frondel.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
install(FILES ${FRONDEL_DATA_SOURCE}/frondel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the change log are installed compressed, as Debian keeps them. They are
# compressed when the build is configured (again whenever one of them changes), with
# "gzip -9n": no name or time stamp, so that the same text always gives the same bytes.
find_program(FRONDEL_GZIP gzip REQUIRED)
set(FRONDEL_COMPRESSED ${PROJECT_BINARY_DIR}/compressed)
file(MAKE_DIRECTORY ${FRONDEL_COMPRESSED})
foreach(name frondel.1 frondel-cli.1 changelog)
  execute_process(COMMAND ${FRONDEL_GZIP} -9 -n -c ${FRONDEL_DATA_SOURCE}/${name}
                  OUTPUT_FILE ${FRONDEL_COMPRESSED}/${name}.gz RESULT_VARIABLE gzip_status)
  if(NOT gzip_status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${FRONDEL_DATA_SOURCE}/${name}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FRONDEL_DATA_SOURCE}/${name})
endforeach()
install(FILES ${FRONDEL_COMPRESSED}/frondel.1.gz ${FRONDEL_COMPRESSED}/frondel-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${FRONDEL_DATA_SOURCE}/frondel-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME frondel-cli)

# The copyright and the change log of the package.
set(FRONDEL_INSTALL_DOC ${CMAKE_INSTALL_DATADIR}/doc/frondel)
install(FILES ${FRONDEL_DATA_SOURCE}/copyright ${FRONDEL_COMPRESSED}/changelog.gz DESTINATION ${FRONDEL_INSTALL_DOC})

# The programs are defined further down; the editor and frondel-cli-desktop exist only
# with the Qt front end. frondel-cli finds frondel-cli-desktop in libexec/frondel.
function(frondel_install_programs)
  foreach(program frondel frondel-cli)
    if(TARGET ${program})
      install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
  endforeach()
  if(TARGET frondel-cli-desktop)
    install(TARGETS frondel-cli-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/frondel)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL frondel_install_programs)

# ---- Debian package ----
set(FRONDEL_PACKAGE_MAINTAINER "Frondel developers <frondel@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
# A build folder made before keeps the placeholder of that time, which names no mail host.
if(FRONDEL_PACKAGE_MAINTAINER STREQUAL "Frondel developers <frondel@localhost>")
  set_property(CACHE FRONDEL_PACKAGE_MAINTAINER PROPERTY VALUE "Frondel developers <frondel@example.org>")
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME frondel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for trees of named nodes")
# The extended description, in lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Frondel edits trees of named nodes: add, rename, move and remove nodes,\nsearch them, print the tree and save it as a text tree, XML or INI.\nfrondel-cli runs the same core from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# frondel_<version>_<arch>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FRONDEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
# The runtime dependencies are those of the linked libraries, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-user-dir names the documents folder the file dialogs start in.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-user-dirs")
include(CPack)
