# The Windows build (scripts/build-windows, make windows): the same libraries and program,
# cross-built with mingw-w64 against zlib, libpng, Expat and SDL2 compiled from Debian's sources
# into one prefix. Everything is linked statically, the C and C++ runtimes too (their licences
# allow it), so nubilo.exe runs alone.

# SDL2 built static gives only its static target; Expat's static library wants its users told.
if(NOT TARGET SDL2::SDL2 AND TARGET SDL2::SDL2-static)
  add_library(SDL2::SDL2 ALIAS SDL2::SDL2-static)
endif()
set_property(TARGET EXPAT::EXPAT APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS XML_STATIC)
add_link_options(-static $<$<CONFIG:Release>:-s>)

set(NUBILO_WINDOWS_OUTPUT "${PROJECT_SOURCE_DIR}/build/windows" CACHE PATH "Folder of nubilo.exe and its zip")
# The icon generator runs on the build machine: the desktop build makes it.
set(NUBILO_ICON_TOOL "${PROJECT_SOURCE_DIR}/build/default/icon/make_icons" CACHE FILEPATH
    "The desktop build's icon generator, which writes icon_images.cpp and the PNG icons")
find_program(NUBILO_ICOTOOL icotool REQUIRED)
find_program(NUBILO_ZIP zip REQUIRED)

# Adds the Windows resources (icon group 101, the version record) to the program and puts it,
# with its zip, in NUBILO_WINDOWS_OUTPUT.
function(nubilo_windows_program target icon_dir)
  set(rc_dir ${CMAKE_CURRENT_BINARY_DIR}/windows)
  add_custom_command(OUTPUT ${rc_dir}/nubilo.ico
    COMMAND ${CMAKE_COMMAND} -E make_directory ${rc_dir}
    COMMAND ${NUBILO_ICOTOOL} -c -o ${rc_dir}/nubilo.ico ${icon_dir}/nubilo-32.png ${icon_dir}/nubilo-16.png
    DEPENDS ${icon_dir}/nubilo-32.png ${icon_dir}/nubilo-16.png
    COMMENT "Putting the 32x32 and 16x16 icons into one .ico"
    VERBATIM)
  string(REPLACE "." "," NUBILO_VERSION_NUMBERS "${PROJECT_VERSION}")
  string(REPLACE "." ", " NUBILO_VERSION_TEXT "${PROJECT_VERSION}")
  set(NUBILO_MANIFEST ${PROJECT_SOURCE_DIR}/app/windows/nubilo.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/app/windows/nubilo.rc.in ${rc_dir}/nubilo.rc @ONLY)
  set_source_files_properties(${rc_dir}/nubilo.rc PROPERTIES OBJECT_DEPENDS "${rc_dir}/nubilo.ico;${NUBILO_MANIFEST}")
  target_sources(${target} PRIVATE ${rc_dir}/nubilo.rc ${PROJECT_SOURCE_DIR}/app/windows/parent_console.cpp)
  # A window program: no console of its own; started from one, it writes to that one.
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON RUNTIME_OUTPUT_DIRECTORY ${NUBILO_WINDOWS_OUTPUT})
  # The screen saver is the same program under the name Windows gives savers: started as
  # nubilo.scr it reads the saver's arguments (/s, /p HWND, /c).
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${NUBILO_WINDOWS_OUTPUT}/nubilo.scr
    VERBATIM)
  # Both read their configuration from their folder: the build puts the Windows copy beside
  # them, as the zip does, so a run from the build folder finds it. Written again only when the
  # example (or what rewrites it) changes, so an edit of the copy lasts until then.
  set(config_beside ${NUBILO_WINDOWS_OUTPUT}/Nubilo_Config.txt)
  add_custom_command(OUTPUT ${config_beside}
    COMMAND ${CMAKE_COMMAND} -DCONFIG_IN=${PROJECT_SOURCE_DIR}/Nubilo_Config.txt -DCONFIG_OUT=${config_beside}
      -P ${PROJECT_SOURCE_DIR}/cmake/NubiloWindowsTexts.cmake
    COMMAND sed -i "s/\\r\\?$/\\r/" ${config_beside}
    DEPENDS ${PROJECT_SOURCE_DIR}/Nubilo_Config.txt ${PROJECT_SOURCE_DIR}/cmake/NubiloWindowsTexts.cmake
    COMMENT "Putting the Windows configuration beside nubilo.exe"
    VERBATIM)
  add_custom_target(nubilo_windows_config_beside ALL DEPENDS ${config_beside})
  add_dependencies(${target} nubilo_windows_config_beside)

  set(zip_dir ${CMAKE_CURRENT_BINARY_DIR}/zip/nubilo-${PROJECT_VERSION}-windows)
  set(zip_file ${NUBILO_WINDOWS_OUTPUT}/nubilo-${PROJECT_VERSION}-windows.zip)
  set(sources ${PROJECT_SOURCE_DIR}/build/sources)
  add_custom_target(windows-package
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_CURRENT_BINARY_DIR}/zip ${zip_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_dir}/licences
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${zip_dir}/
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${zip_dir}/nubilo.scr
    COMMAND ${CMAKE_COMMAND} -DCONFIG_IN=${PROJECT_SOURCE_DIR}/Nubilo_Config.txt -DCONFIG_OUT=${zip_dir}/Nubilo_Config.txt
      -DCOPYRIGHT=${PROJECT_SOURCE_DIR}/packaging/copyright -DLICENCE_OUT=${zip_dir}/licences/Nubilo.txt
      -P ${PROJECT_SOURCE_DIR}/cmake/NubiloWindowsTexts.cmake
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/app/windows/README.txt ${zip_dir}/
    COMMAND ${CMAKE_COMMAND} -E copy ${sources}/libsdl2/LICENSE.txt ${zip_dir}/licences/SDL2.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${sources}/libpng1.6/LICENSE ${zip_dir}/licences/libpng.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${sources}/zlib/LICENSE ${zip_dir}/licences/zlib.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${sources}/expat/expat/COPYING ${zip_dir}/licences/Expat.txt
    COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/mingw-w64-common/copyright ${zip_dir}/licences/mingw-w64.txt
    COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/gcc-mingw-w64-base/copyright ${zip_dir}/licences/gcc-runtime.txt
    # Windows text: CR LF line ends in the files people open in Notepad.
    COMMAND sed -i "s/\\r\\?$/\\r/" ${zip_dir}/README.txt ${zip_dir}/Nubilo_Config.txt
    COMMAND sh -c "for f in '${zip_dir}'/licences/*.txt; do sed -i 's/\\r\\?$/\\r/' \"$f\"; done"
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_CURRENT_BINARY_DIR}/zip ${NUBILO_ZIP} -q -r -X ${zip_file} nubilo-${PROJECT_VERSION}-windows
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DEPENDS ${target}
    COMMENT "Zipping ${zip_file}"
    VERBATIM)
endfunction()
