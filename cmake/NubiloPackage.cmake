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
if(NOT TARGET nubilo)
  return()
endif()
include(GNUInstallDirs)
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(NUBILO_PACKAGE_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${NUBILO_PACKAGE_BUILD_DIR})

# The maintainer setting, split for the metainfo.
if(NOT NUBILO_MAINTAINER MATCHES "^([^<>]+[^<> ]) *<([^<> ]+@[^<> ]+)>$")
  message(FATAL_ERROR "NUBILO_MAINTAINER must read \"Name <address>\", not \"${NUBILO_MAINTAINER}\"")
endif()
set(NUBILO_MAINTAINER_NAME "${CMAKE_MATCH_1}")
set(NUBILO_MAINTAINER_EMAIL "${CMAKE_MATCH_2}")

# The newest changelog entry is this release: its version must be the project's, and its date is
# the release date the metainfo and the manual page give.
file(STRINGS ${packaging_dir}/changelog changelog_top LIMIT_COUNT 1)
file(STRINGS ${packaging_dir}/changelog changelog_signed REGEX "^ -- " LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^nubilo \\(([^)]+)\\)" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's newest entry must be for version ${PROJECT_VERSION}: ${changelog_top}")
endif()
if(NOT changelog_signed MATCHES ", ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog's newest entry has no date: ${changelog_signed}")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(month_names January February March April May June July August September October November December)
list(FIND months ${CMAKE_MATCH_2} month)
list(GET month_names ${month} month_name)
set(NUBILO_RELEASE_MONTH "${month_name} ${year}")
math(EXPR month "${month} + 1")
string(LENGTH "${month}" length)
if(length EQUAL 1)
  string(PREPEND month 0)
endif()
string(LENGTH "${day}" length)
if(length EQUAL 1)
  string(PREPEND day 0)
endif()
set(NUBILO_RELEASE_DATE "${year}-${month}-${day}")

# The AppStream ID follows the homepage's host, reversed: nubilo.example.org gives
# org.example.nubilo.
if(NOT NUBILO_HOMEPAGE MATCHES "^https?://([A-Za-z0-9.-]+)")
  message(FATAL_ERROR "NUBILO_HOMEPAGE must be an http or https address, not \"${NUBILO_HOMEPAGE}\"")
endif()
string(REPLACE "." ";" host_labels "${CMAKE_MATCH_1}")
list(REVERSE host_labels)
list(GET host_labels -1 last_label)
if(NOT last_label STREQUAL "nubilo")
  list(APPEND host_labels nubilo)
endif()
list(JOIN host_labels "." NUBILO_APPSTREAM_ID)
string(TOLOWER "${NUBILO_APPSTREAM_ID}" NUBILO_APPSTREAM_ID)

# The screenshot the metainfo names: the build makes it; it is published at that address.
set(NUBILO_SCREENSHOT_WIDTH 640)
set(NUBILO_SCREENSHOT_HEIGHT 360)
string(REGEX REPLACE "/+$" "" homepage "${NUBILO_HOMEPAGE}")
set(screenshot_name nubilo-${NUBILO_SCREENSHOT_WIDTH}x${NUBILO_SCREENSHOT_HEIGHT}.png)
set(NUBILO_SCREENSHOT_URL "${homepage}/screenshots/${screenshot_name}")
set(NUBILO_SCREENSHOT_FILE ${NUBILO_PACKAGE_BUILD_DIR}/${screenshot_name})
add_custom_command(OUTPUT ${NUBILO_SCREENSHOT_FILE}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:nubilo>
          -DSCREEN=${NUBILO_SCREENSHOT_WIDTH}x${NUBILO_SCREENSHOT_HEIGHT} -DOUTPUT=${NUBILO_SCREENSHOT_FILE}
          -DWORK_DIR=${NUBILO_PACKAGE_BUILD_DIR}/screenshot-run -P ${PROJECT_SOURCE_DIR}/cmake/NubiloScreenshot.cmake
  DEPENDS nubilo ${PROJECT_SOURCE_DIR}/cmake/NubiloScreenshot.cmake
  COMMENT "Taking the screenshot for the metainfo"
  VERBATIM)

set(metainfo ${NUBILO_PACKAGE_BUILD_DIR}/${NUBILO_APPSTREAM_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/app/desktop/nubilo.metainfo.xml.in ${metainfo} @ONLY)

# The manual page names the version, the release and the homepage. Debian wants it and the
# changelog compressed at the highest level, without a name or time in the header.
configure_file(${packaging_dir}/nubilo.6.in ${NUBILO_PACKAGE_BUILD_DIR}/nubilo.6 @ONLY)
set(man_page ${NUBILO_PACKAGE_BUILD_DIR}/nubilo.6.gz)
set(changelog ${NUBILO_PACKAGE_BUILD_DIR}/changelog.gz)
foreach(pair "${NUBILO_PACKAGE_BUILD_DIR}/nubilo.6=${man_page}" "${packaging_dir}/changelog=${changelog}")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 in)
  list(GET pair 1 out)
  add_custom_command(OUTPUT ${out}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${in} ${out}
    DEPENDS ${in}
    VERBATIM)
endforeach()
add_custom_target(nubilo_package_files ALL DEPENDS ${NUBILO_SCREENSHOT_FILE} ${man_page} ${changelog})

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
  # The desktop entry starts the program by its full path: /usr/games is not on every session's
  # search path.
  # Written straight into place: packages made side by side share nothing in the build folder.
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
file(WRITE ${NUBILO_PACKAGE_BUILD_DIR}/control/conffiles "/etc/nubilo/Nubilo_Config.txt\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${NUBILO_PACKAGE_BUILD_DIR}/control/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
