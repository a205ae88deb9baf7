# cmake --install: the programs in bin/, and what a desktop needs to know of them (icon, desktop
# entry, file types, AppStream metainfo, manual pages), under the GNU folders of the prefix.
# DESTDIR is honoured by CMake itself. cpack -G DEB packages the same tree.
include(GNUInstallDirs)

set(OVIX_APP_ID io.github.ovix.Ovix) # the desktop ID every file below is named by

set(ovix_programs ovix-play tarnok)
if(TARGET ovix)
  list(APPEND ovix_programs ovix)
endif()
install(TARGETS ${ovix_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The demo tune, for a player that finds it there (share/ovix/).
install(FILES ${PROJECT_SOURCE_DIR}/assets/demo.psg ${PROJECT_SOURCE_DIR}/assets/demo.vtx
  ${PROJECT_SOURCE_DIR}/assets/demo.azx DESTINATION ${CMAKE_INSTALL_DATADIR}/ovix)

install(FILES ${PROJECT_SOURCE_DIR}/docs/man/ovix.1 ${PROJECT_SOURCE_DIR}/docs/man/ovix-play.1
  ${PROJECT_SOURCE_DIR}/docs/man/tarnok.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The file types. Our playlists share their names (.pl, .pls) with Perl scripts and Shoutcast
# playlists, and claim them only through rules that lose every contest with those types (see
# the file). That holds where one database holds all three, as /usr/share/mime does once the
# package is in. A MIME folder of another prefix (/usr/local, ~/.local) is a database of its
# own, and Qt lets the first folder whose globs match a name decide alone: there our .pl and
# .pls globs would take every Perl script and Shoutcast playlist. So outside /usr the package
# goes without those two globs (playlists then keep the types their names give).
set(ovix_mime ${PROJECT_SOURCE_DIR}/data/mime/${OVIX_APP_ID}.xml)
file(READ ${ovix_mime} ovix_mime_text)
string(REGEX REPLACE "[ ]*<glob pattern=\"\\*\\.pls?\" weight=\"10\"/>\n" "" ovix_mime_text
  "${ovix_mime_text}")
set(ovix_mime_local ${CMAKE_CURRENT_BINARY_DIR}/mime-local/${OVIX_APP_ID}.xml)
file(WRITE ${ovix_mime_local} "${ovix_mime_text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ovix_mime})
install(CODE "
  set(ovix_mime_source \"${ovix_mime_local}\")
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(ovix_mime_source \"${ovix_mime}\")
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/mime/packages\"
    TYPE FILE RENAME ${OVIX_APP_ID}.xml FILES \"\${ovix_mime_source}\")
")

# The desktop side only comes with the desktop program.
if(TARGET ovix)
  install(FILES ${PROJECT_SOURCE_DIR}/data/${OVIX_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/${OVIX_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${size}x${size}/${OVIX_APP_ID}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${OVIX_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# The Debian package. dpkg's triggers update the MIME, desktop and icon caches on install and
# removal, so the package needs no scripts of its own.
set(CPACK_PACKAGE_NAME ovix)
set(CPACK_PACKAGE_VENDOR "The Ovix developers")
set(CPACK_PACKAGE_CONTACT "The Ovix developers <ovix@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for AY-3-8910 chip music of the ZX Spectrum 128")
set(CPACK_PACKAGE_DESCRIPTION
  "Ovix plays PSG, VTX, AZX and YM register dumps and playlists of them through a software\n\
emulation of the three-channel AY-3-8910 chip: the desktop player ovix, the terminal player\n\
and WAV renderer ovix-play, and the LZH compressor tarnok.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY ovix)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # ovix_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/ovix/ovix)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # the libraries' packages, found by dpkg-shlibdeps
# ovix-play loads libsndfile when an output needs it, where dpkg-shlibdeps cannot see it; so
# does Qt its window-system plugin.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libsndfile1)
if(TARGET ovix)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsndfile1, qt6-qpa-plugins")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
include(CPack)
