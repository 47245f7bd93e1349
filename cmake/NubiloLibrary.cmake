# One static library per source folder; every .cpp in the folder belongs to it.
# Headers are included by folder, e.g. "platform/gx.h", so the root is the include path.
# A file named x_windows.cpp is the Windows side of x.cpp: it takes x.cpp's place in a Windows
# build and is left out of every other.
function(nubilo_host_sources out folder)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  file(GLOB windows_sources CONFIGURE_DEPENDS ${folder}/*_windows.cpp)
  if(WIN32)
    foreach(windows_source IN LISTS windows_sources)
      string(REGEX REPLACE "_windows\\.cpp$" ".cpp" other_side "${windows_source}")
      list(REMOVE_ITEM sources "${other_side}")
    endforeach()
  elseif(windows_sources)
    list(REMOVE_ITEM sources ${windows_sources})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

function(nubilo_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  nubilo_host_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# One GoogleTest executable per test folder; every .cpp in the folder belongs to it.
# LABELS: ctest labels for all of its tests (desktop: the ones that need a display or Wine).
function(nubilo_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE NUBILO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  # Value-parameterised cases are named by their generators; without NO_PRETTY_VALUES this CMake
  # keeps the printed parameter in the test's name.
  nubilo_desktop_suites(suites ${sources})
  if(ARG_LABELS OR NOT suites)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300 LABELS "${ARG_LABELS}")
    return()
  endif()
  # A suite's plain and value-parameterised cases ("Prefix/Suite.Case/N").
  list(TRANSFORM suites REPLACE "^(.+)$" "\\1.*:*/\\1.*")
  list(JOIN suites ":" filter)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "${filter}"
    PROPERTIES TIMEOUT 300 LABELS desktop)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "-${filter}"
    PROPERTIES TIMEOUT 300)
endfunction()

# The test suites among SOURCES that need a desktop: those of a file that runs a harness script
# beside it which brings up an X server (the script sources x11_helpers.sh). They carry the ctest
# label "desktop", so `ctest -LE desktop` is the quick loop of in-process and headless tests; a
# new whole-program test that uses the harnesses is labelled without anyone listing it.
function(nubilo_desktop_suites out)
  set(suites)
  foreach(source IN LISTS ARGN)
    file(READ ${source} text)
    get_filename_component(folder ${source} DIRECTORY)
    string(REGEX MATCHALL "[A-Za-z0-9_]+\\.sh" scripts "${text}")
    set(desktop FALSE)
    foreach(script IN LISTS scripts)
      if(EXISTS ${folder}/${script})
        file(READ ${folder}/${script} harness)
        string(FIND "${harness}" "x11_helpers.sh" at)
        if(NOT at EQUAL -1)
          set(desktop TRUE)
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder}/${script})
      endif()
    endforeach()
    if(desktop)
      # Its suites are read again when it changes; a file of only in-process tests is not
      # watched, so editing one does not configure again (a new file does, by the glob).
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
      string(REGEX MATCHALL "TEST(_F|_P)?\\([A-Za-z0-9_]+," found "${text}")
      foreach(test IN LISTS found)
        string(REGEX REPLACE "^TEST(_F|_P)?\\(([A-Za-z0-9_]+),$" "\\2" suite "${test}")
        list(APPEND suites ${suite})
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} ${suites} PARENT_SCOPE)
endfunction()
