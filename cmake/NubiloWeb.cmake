# The browser build (emcmake cmake ...): the same libraries compiled to WebAssembly, Expat from
# Debian's source (scripts/fetch-expat-source), the web device and its page. No SDL, no libpng,
# no emscripten ports: nothing is fetched at build time.

set(NUBILO_EXPAT_SOURCE "${PROJECT_SOURCE_DIR}/build/sources/expat/expat" CACHE PATH
    "Expat's source tree (its lib/ folder holds xmlparse.c); scripts/install-deps web unpacks it")
if(NOT EXISTS "${NUBILO_EXPAT_SOURCE}/lib/xmlparse.c")
  message(FATAL_ERROR "No Expat source in ${NUBILO_EXPAT_SOURCE}: run scripts/install-deps web")
endif()

# Expat, configured as Debian builds it (DTDs, namespaces, 1024 context bytes), entropy from
# /dev/urandom (the browser's crypto.getRandomValues underneath).
# Written only when its text changes (file(WRITE) would stamp it anew at every configure, and
# every `make web` would then recompile Expat and relink the program).
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/expat/expat_config.h CONTENT
     "#pragma once\n#define BYTEORDER 1234\n#define HAVE_FCNTL_H 1\n#define HAVE_STDINT_H 1\n\
#define HAVE_STDLIB_H 1\n#define HAVE_STRING_H 1\n#define HAVE_UNISTD_H 1\n#define STDC_HEADERS 1\n\
#define XML_CONTEXT_BYTES 1024\n#define XML_DEV_URANDOM 1\n#define XML_DTD 1\n#define XML_NS 1\n")
add_library(nubilo_expat STATIC ${NUBILO_EXPAT_SOURCE}/lib/xmlparse.c ${NUBILO_EXPAT_SOURCE}/lib/xmlrole.c
                                ${NUBILO_EXPAT_SOURCE}/lib/xmltok.c)
target_include_directories(nubilo_expat SYSTEM PUBLIC ${NUBILO_EXPAT_SOURCE}/lib PRIVATE ${CMAKE_BINARY_DIR}/expat)
target_compile_definitions(nubilo_expat PRIVATE HAVE_EXPAT_CONFIG_H=1)
target_compile_options(nubilo_expat PRIVATE -w)
add_library(EXPAT::EXPAT ALIAS nubilo_expat)

# The field filter and the colour mapping vectorise with WebAssembly's 128-bit SIMD.
add_compile_options(-msimd128)

# A folder's library, its sources chosen as in the native build (nubilo_host_sources), but for
# entry points (EXCLUDE); extra sources join it.
include(${PROJECT_SOURCE_DIR}/cmake/NubiloLibrary.cmake)
function(nubilo_web_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES;EXCLUDE" ${ARGN})
  nubilo_host_sources(sources ${PROJECT_SOURCE_DIR}/${folder})
  foreach(entry IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${folder}/${entry})
  endforeach()
  add_library(${name} STATIC ${sources} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# The icon's images are drawn by the desktop build's generator (scripts/build-web builds it).
set(NUBILO_ICON_TOOL "${PROJECT_SOURCE_DIR}/build/default/icon/make_icons" CACHE FILEPATH
    "The desktop build's icon generator, which writes icon_images.cpp")
set(icon_dir ${CMAKE_BINARY_DIR}/icons)
add_custom_command(OUTPUT ${icon_dir}/icon_images.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
  COMMAND ${NUBILO_ICON_TOOL} ${icon_dir} 16 32 48 192 256 512
  DEPENDS ${NUBILO_ICON_TOOL}
  COMMENT "Drawing the icons with the desktop build's generator"
  VERBATIM)

nubilo_web_library(nubilo_host host)
nubilo_web_library(nubilo_platform platform DEPS nubilo_host)
nubilo_web_library(nubilo_device device DEPS nubilo_platform)
nubilo_web_library(nubilo_device_web device/web DEPS nubilo_device nubilo_platform)
nubilo_web_library(nubilo_diag diag DEPS nubilo_platform)
nubilo_web_library(nubilo_config config DEPS nubilo_diag nubilo_platform)
target_link_libraries(nubilo_config PRIVATE EXPAT::EXPAT)
nubilo_web_library(nubilo_effect effect DEPS nubilo_config nubilo_diag nubilo_platform)
# Constants and state of the x86-only kernels go unused here.
target_compile_options(nubilo_effect PRIVATE -Wno-unused-const-variable -Wno-unused-private-field)
# The screen-saver runs (ambient_run.cpp) are the desktop's: the page has its own entry point.
nubilo_web_library(nubilo_app app DEPS nubilo_device_web nubilo_device nubilo_effect nubilo_config nubilo_diag nubilo_platform nubilo_host
                   SOURCES ${icon_dir}/icon_images.cpp EXCLUDE main.cpp web_main.cpp ambient_run.cpp)
string(REPLACE "." ", " version_text "${PROJECT_VERSION}")
target_compile_definitions(nubilo_app PRIVATE NUBILO_HOMEPAGE="${NUBILO_HOMEPAGE}" NUBILO_VERSION="${version_text}")

# The page: build/web/ (or NUBILO_WEB_OUTPUT) holds only the static files a server needs.
set(NUBILO_WEB_OUTPUT "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH "Folder of the page's files")
find_program(NUBILO_WEB_NODE NAMES node nodejs REQUIRED)

# The facts the page shares with the program, written by the program's own code.
add_executable(nubilo_page_constants ${PROJECT_SOURCE_DIR}/device/web/constants/page_constants.cpp)
target_link_libraries(nubilo_page_constants PRIVATE nubilo_device_web)
# Plain JavaScript (no .wasm to fetch), which any node runs at once.
target_link_options(nubilo_page_constants PRIVATE -sENVIRONMENT=node -sWASM=0)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/nubilo_constants.js
  COMMAND ${NUBILO_WEB_NODE} $<TARGET_FILE:nubilo_page_constants> > ${CMAKE_BINARY_DIR}/nubilo_constants.js
  DEPENDS nubilo_page_constants
  COMMENT "Writing the page's constants"
  VERBATIM)
add_custom_target(nubilo_constants_js DEPENDS ${CMAKE_BINARY_DIR}/nubilo_constants.js)

add_executable(nubilo ${PROJECT_SOURCE_DIR}/app/web_main.cpp)
target_link_libraries(nubilo PRIVATE nubilo_app)
set_target_properties(nubilo PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${NUBILO_WEB_OUTPUT})
add_dependencies(nubilo nubilo_constants_js)
# Asyncify instruments only the calls on the way from main() (and Run again's entry) to the
# places that wait for the page (the idle pass, a dialog, the page's PNG encoder, which a device
# action or the end of the run reaches through std::function and a lambda), so the kernels stay
# as the optimiser left them. Some of these are inlined at -O3 (wasm-opt then says their pattern matches nothing);
# they stay listed for builds that keep them. A function missing from the path traps at the first
# wait, which the browser tests would show.
set(nubilo_async_path
    "main" "nubilo_run_again" "(anonymous namespace)::LoadSettingsAndRun()" "nubilo::app::RunOnDevice(*)"
    "WinMain(*)" "PeekMessageW(*)" "MessageBoxW(*)" "ShowAboutBox(*)" "ShowUnsupportedDisplayMessage(*)"
    "nubilo::device::web::(anonymous namespace)::WebDevice::BeginPass()"
    "nubilo::device::web::(anonymous namespace)::WebDevice::ShowMessageBox(*)"
    "std::__2::function<*>::operator()*" "std::__2::__function::*" "*::$_*::operator()*"
    "nubilo::device::SaveScreenshot(*)" "nubilo::device::WriteFrameBufferPng(*)" "nubilo::device::WriteDisplayPng(*)"
    "nubilo::device::EncodePng(*)" "nubilo::device::DetachDevice()" "nubilo::device::AttachDevice(*)"
    "*WriteScreenshotAndTellWhatIsMissing()")
list(JOIN nubilo_async_path "','" nubilo_async_list)
target_link_options(nubilo PRIVATE
  -sASYNCIFY=1 "-sASYNCIFY_ONLY=['${nubilo_async_list}']"
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web,worker -sEXIT_RUNTIME=0
  "-sEXPORTED_FUNCTIONS=['_main','_nubilo_run_again','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency','ccall']")
# The bench page: the effect's step pieces timed in the browser (scripts/bench-web).
add_executable(nubilo_bench ${PROJECT_SOURCE_DIR}/bench/web/frame_bench.cpp)
target_link_libraries(nubilo_bench PRIVATE nubilo_effect nubilo_device_web)
set_target_properties(nubilo_bench PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${NUBILO_WEB_OUTPUT})
target_link_options(nubilo_bench PRIVATE -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web)

# The page's files beside the program; then the service worker, named by this build, and the
# precompressed copies a server sends (scripts/finish-web.mjs).
set(nubilo_page_copies
    ${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_SOURCE_DIR}/web/nubilo_page.js ${PROJECT_SOURCE_DIR}/web/nubilo_offline.js
    ${PROJECT_SOURCE_DIR}/web/nubilo_screen.js ${PROJECT_SOURCE_DIR}/web/nubilo_fetch.js
    ${PROJECT_SOURCE_DIR}/web/nubilo_program.js ${PROJECT_SOURCE_DIR}/web/nubilo_worker.js ${PROJECT_SOURCE_DIR}/web/nubilo_link.js
    ${PROJECT_SOURCE_DIR}/web/manifest.webmanifest ${PROJECT_SOURCE_DIR}/web/bench.html
    ${PROJECT_SOURCE_DIR}/bench/web/plain.html ${PROJECT_SOURCE_DIR}/Nubilo_Config.txt ${CMAKE_BINARY_DIR}/nubilo_constants.js)
foreach(size 16 32 48 192 256 512)
  list(APPEND nubilo_page_copies ${icon_dir}/nubilo-${size}.png)
endforeach()
# Run when a page file, the program or the finishing step changes, so an edit of a page file
# reaches the folder without relinking the program, and a build with nothing changed does nothing.
set(nubilo_page_stamp ${CMAKE_BINARY_DIR}/nubilo_page.stamp)
add_custom_command(OUTPUT ${nubilo_page_stamp}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${nubilo_page_copies} ${NUBILO_WEB_OUTPUT}/
  COMMAND ${NUBILO_WEB_NODE} ${PROJECT_SOURCE_DIR}/scripts/finish-web.mjs ${NUBILO_WEB_OUTPUT}
          ${PROJECT_SOURCE_DIR}/web/service_worker.js
  COMMAND ${CMAKE_COMMAND} -E touch ${nubilo_page_stamp}
  DEPENDS ${nubilo_page_copies} nubilo nubilo_bench ${PROJECT_SOURCE_DIR}/scripts/finish-web.mjs
          ${PROJECT_SOURCE_DIR}/web/service_worker.js
  COMMENT "Page files, service worker and precompressed copies in ${NUBILO_WEB_OUTPUT}"
  VERBATIM)
add_custom_target(nubilo_page ALL DEPENDS ${nubilo_page_stamp})
add_dependencies(nubilo_page nubilo nubilo_bench nubilo_constants_js)

# The colour mapping's tests, compiled to WebAssembly and run by node (tests/web, ctest
# web_colour_mapping): the SIMD kernel checked against the portable reference, in the build the
# page runs. GoogleTest from Debian's source package (libgtest-dev).
set(NUBILO_GTEST_SOURCE "/usr/src/googletest/googletest" CACHE PATH "GoogleTest's source tree")
if(EXISTS "${NUBILO_GTEST_SOURCE}/src/gtest-all.cc")
  add_library(nubilo_web_gtest STATIC ${NUBILO_GTEST_SOURCE}/src/gtest-all.cc ${NUBILO_GTEST_SOURCE}/src/gtest_main.cc)
  target_include_directories(nubilo_web_gtest SYSTEM PUBLIC ${NUBILO_GTEST_SOURCE}/include PRIVATE ${NUBILO_GTEST_SOURCE})
  target_compile_definitions(nubilo_web_gtest PUBLIC GTEST_HAS_PTHREAD=0)
  target_compile_options(nubilo_web_gtest PRIVATE -w)
  add_executable(nubilo_web_kernel_tests ${PROJECT_SOURCE_DIR}/tests/effect/colour_mapping_test.cpp)
  target_include_directories(nubilo_web_kernel_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/effect)
  target_link_libraries(nubilo_web_kernel_tests PRIVATE nubilo_effect nubilo_web_gtest)
  set_target_properties(nubilo_web_kernel_tests PROPERTIES SUFFIX ".js")
  # Compiled at load, so that this emscripten never reaches for fetch(), which newer node has
  # but cannot use on a file path.
  target_link_options(nubilo_web_kernel_tests PRIVATE -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
                      -sWASM_ASYNC_COMPILATION=0)
  add_dependencies(nubilo_page nubilo_web_kernel_tests)
endif()
