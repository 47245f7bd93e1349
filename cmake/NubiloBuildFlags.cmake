# A release build on Debian takes the distribution's hardening flags from dpkg-buildflags, so
# what `make package` ships is built the way Debian builds its own packages: fortified string and
# memory calls, the stack protector, read-only relocations bound at start (relro, bindnow), and a
# position-independent executable. The build type keeps its own optimisation level (-O3 for
# Release) and no debug information is added: the package ships stripped binaries.
# Included before the libraries are defined, since compile flags are taken per folder.
find_program(NUBILO_DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
mark_as_advanced(NUBILO_DPKG_BUILDFLAGS_PROGRAM)
set(use_dpkg_flags OFF)
if(NUBILO_DPKG_BUILDFLAGS_PROGRAM AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT CMAKE_CROSSCOMPILING
   AND NOT NUBILO_SANITIZE AND NOT NUBILO_BUILD_FUZZ)
  set(use_dpkg_flags ON)
endif()
option(NUBILO_DPKG_BUILDFLAGS "Release builds take Debian's hardening flags from dpkg-buildflags" ${use_dpkg_flags})

if(NUBILO_DPKG_BUILDFLAGS)
  if(NOT NUBILO_DPKG_BUILDFLAGS_PROGRAM)
    message(FATAL_ERROR "NUBILO_DPKG_BUILDFLAGS is ON but dpkg-buildflags is not installed (package dpkg-dev)")
  endif()
  function(nubilo_dpkg_flags name out)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${NUBILO_DPKG_BUILDFLAGS_PROGRAM} --get ${name}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${name} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O.*)$")
    list(JOIN flags " " flags)
    set(${out} "${flags}" PARENT_SCOPE)
  endfunction()
  nubilo_dpkg_flags(CPPFLAGS cppflags)
  nubilo_dpkg_flags(CFLAGS cflags)
  nubilo_dpkg_flags(CXXFLAGS cxxflags)
  nubilo_dpkg_flags(LDFLAGS ldflags)
  string(APPEND CMAKE_C_FLAGS " ${cppflags} ${cflags}")
  string(APPEND CMAKE_CXX_FLAGS " ${cppflags} ${cxxflags}")
  foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${ldflags}")
  endforeach()
  # Position-independent executables, asked for explicitly rather than left to the compiler's
  # default.
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # The libraries become position-independent code too (-fPIC), where GCC may not inline a
  # library's own functions, in case another library replaces them at load time; these are
  # static and linked into one program, so nothing replaces them. Without this the step runs
  # about 3% more instructions (cParticle::Step and its helpers no longer inlined).
  string(APPEND CMAKE_C_FLAGS " -fno-semantic-interposition")
  string(APPEND CMAKE_CXX_FLAGS " -fno-semantic-interposition")
  message(STATUS "Release flags from dpkg-buildflags: ${cppflags} ${cxxflags} ${ldflags}")
endif()
unset(use_dpkg_flags)
