# Install layout and the Debian package (make package):
#   bin/nubilo                     a link to the real executable
#   lib/nubilo/nubilo              the program, with the example Nubilo_Config.txt beside it, where
#                                  the program looks for its configuration (links resolved)
#   share/applications/nubilo.desktop
#   share/icons/hicolor/SIZExSIZE/apps/nubilo.png
if(NOT TARGET nubilo)
  return()
endif()
include(GNUInstallDirs)
install(TARGETS nubilo RUNTIME DESTINATION lib/nubilo)
install(FILES ${PROJECT_SOURCE_DIR}/Nubilo_Config.txt DESTINATION lib/nubilo)
install(CODE [[
  set(bin "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
  file(MAKE_DIRECTORY "${bin}")
  file(REMOVE "${bin}/nubilo")
  file(CREATE_LINK ../lib/nubilo/nubilo "${bin}/nubilo" SYMBOLIC)
  message(STATUS "Installing: ${bin}/nubilo -> ../lib/nubilo/nubilo")
]])
install(FILES ${PROJECT_SOURCE_DIR}/app/desktop/nubilo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS NUBILO_DESKTOP_ICON_SIZES)
  install(FILES ${NUBILO_ICON_DIR}/nubilo-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME nubilo.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nubilo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen real-time heat-field toy")
set(CPACK_PACKAGE_DESCRIPTION "Particles fall from the top edge and set the cells under them hot; every step spreads and fades the whole field, shown through a banded, tinted palette. The mouse writes heat and pulls the particles.")
set(CPACK_PACKAGE_CONTACT "Nubilo developers <nubilo@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${NUBILO_HOMEPAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Dependencies from the shared libraries the program links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
