# Install layout and the Debian package (make package). Debian files toys like this one under
# games, so the package has Debian's layout for a game (under the prefix, /usr for the package):
#   games/nubilo                       a link to the real executable
#   lib/games/nubilo/nubilo            the program
#   lib/games/nubilo/Nubilo_Config.txt a link to the configuration, since the program reads it
#                                      from the folder of its real executable (links resolved)
#   /etc/nubilo/Nubilo_Config.txt      the example configuration, a conffile (PREFIX/etc/nubilo
#                                      when the prefix is not /usr)
#   share/applications/nubilo.desktop, share/metainfo/ID.metainfo.xml
#   share/icons/hicolor/{SIZExSIZE,scalable}/apps/nubilo.{png,svg}
#   share/man/man6/nubilo.6.gz, share/doc/nubilo/{changelog.gz,copyright}
#   libexec/xscreensaver/nubilo        a link to the program, where xscreensaver looks for hacks
#   share/xscreensaver/config/nubilo.xml  the hack's settings, for xscreensaver-settings
# A fuzzing build makes no package.
if(NOT TARGET nubilo OR NUBILO_BUILD_FUZZ)
  return()
endif()
include(GNUInstallDirs)
include(cmake/NubiloPackageFiles.cmake)

install(TARGETS nubilo RUNTIME DESTINATION lib/games/nubilo)
set(install_code [[
  set(prefix "${CMAKE_INSTALL_PREFIX}")
  set(root "$ENV{DESTDIR}")
  # Stripped as Debian strips executables: the toolchain's comment and notes go too.
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND "@CMAKE_STRIP@" --remove-section=.comment --remove-section=.note
                            "${root}${prefix}/lib/games/nubilo/nubilo" COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(MAKE_DIRECTORY "${root}${prefix}/games")
  file(REMOVE "${root}${prefix}/games/nubilo")
  file(CREATE_LINK ../lib/games/nubilo/nubilo "${root}${prefix}/games/nubilo" SYMBOLIC)
  message(STATUS "Installing: ${root}${prefix}/games/nubilo -> ../lib/games/nubilo/nubilo")
  # The XScreenSaver hack is the same program, started with --root.
  file(MAKE_DIRECTORY "${root}${prefix}/libexec/xscreensaver")
  file(REMOVE "${root}${prefix}/libexec/xscreensaver/nubilo")
  file(CREATE_LINK ../../lib/games/nubilo/nubilo "${root}${prefix}/libexec/xscreensaver/nubilo" SYMBOLIC)
  message(STATUS "Installing: ${root}${prefix}/libexec/xscreensaver/nubilo -> ../../lib/games/nubilo/nubilo")
  # The configuration lives where Debian keeps it (GNUInstallDirs' rule for the prefix /usr).
  if(prefix STREQUAL "/usr")
    set(etc /etc)
  else()
    set(etc "${prefix}/etc")
  endif()
  # file(INSTALL) adds DESTDIR itself.
  file(INSTALL "@PROJECT_SOURCE_DIR@/Nubilo_Config.txt" DESTINATION "${etc}/nubilo")
  file(REMOVE "${root}${prefix}/lib/games/nubilo/Nubilo_Config.txt")
  file(CREATE_LINK "${etc}/nubilo/Nubilo_Config.txt" "${root}${prefix}/lib/games/nubilo/Nubilo_Config.txt" SYMBOLIC)
  message(STATUS "Installing: ${root}${prefix}/lib/games/nubilo/Nubilo_Config.txt -> ${etc}/nubilo/Nubilo_Config.txt")
  # The desktop entry starts the program by its full path, since /usr/games is not on every
  # session's search path. Written straight into place: packages made side by side share no
  # file in the build folder.
  file(READ "@PROJECT_SOURCE_DIR@/app/desktop/nubilo.desktop" entry)
  string(REPLACE "\nExec=nubilo" "\nExec=${prefix}/games/nubilo" entry "${entry}")
  set(desktop_entry "${prefix}/share/applications/nubilo.desktop")
  file(WRITE "${root}${desktop_entry}" "${entry}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${desktop_entry}")
  message(STATUS "Installing: ${root}${desktop_entry}")
]])
# The block above names build values (@...@); they are filled in at configure time.
string(CONFIGURE "${install_code}" install_code @ONLY)
install(CODE "${install_code}")
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging_dir}/nubilo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
foreach(size IN LISTS NUBILO_DESKTOP_ICON_SIZES)
  install(FILES ${NUBILO_ICON_DIR}/nubilo-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME nubilo.png)
endforeach()
install(FILES ${NUBILO_ICON_DIR}/nubilo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${changelog} ${packaging_dir}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nubilo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nubilo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen real-time heat-field toy")
set(CPACK_PACKAGE_DESCRIPTION "Particles fall from the top edge and set the cells under them hot; every
step spreads and fades the whole field, which is shown through a banded,
tinted 256-colour palette. The left mouse button writes heat under the
pointer and pulls the particles towards it; the boxed X in the top-right
corner ends the run, which leaves a short report of frames and frame rate.
.
It runs in a window or full screen, or headless with scripted input, which
makes it easy to record a session and replay it frame for frame.")
set(CPACK_PACKAGE_CONTACT "${NUBILO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NUBILO_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL ${NUBILO_HOMEPAGE})
# Installed with DESTDIR and the real prefix, so the install code above sees /usr and puts the
# configuration in /etc.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from the shared libraries the program links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL's dialogs under Wayland are zenity's; without it the about box goes to stderr instead.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS zenity)
file(WRITE ${NUBILO_PACKAGE_BUILD_DIR}/control/conffiles "/etc/nubilo/Nubilo_Config.txt\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${NUBILO_PACKAGE_BUILD_DIR}/control/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
