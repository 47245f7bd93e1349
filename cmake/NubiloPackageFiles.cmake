# The files the package is made of that the build makes or fills in, and the facts they share:
# the maintainer's name and address, the release (from packaging/changelog), the AppStream ID,
# the screenshot the metainfo names, the metainfo, the manual page and the compressed changelog.
# Included by NubiloPackage.cmake; sets NUBILO_PACKAGE_BUILD_DIR, NUBILO_APPSTREAM_ID and
# NUBILO_SCREENSHOT_FILE for the package tests.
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
