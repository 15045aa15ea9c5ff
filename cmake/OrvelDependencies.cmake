# Third-party libraries of the desktop, the renderer, the reports and the
# interchange readers, as targets that modules just link:
#   SDL3::SDL3, imgui, webgpu, hpdf, pugixml (also pugixml::pugixml),
#   Freetype::Freetype, ZLIB::ZLIB
# and ORVEL_FONT_DIR, the folder of Inter-{Regular,Medium,SemiBold}.ttf.
# scripts/setup installs all of them; what lives outside Debian's packages
# (SDL3, the Dear ImGui docking sources, wgpu-native, the fonts) is under
# ORVEL_DEPS_PREFIX.

set(_orvel_run_setup "run scripts/setup (as root) to install it")

# Executables find the prefix's shared libraries without LD_LIBRARY_PATH,
# both in the build tree and once installed.
list(APPEND CMAKE_BUILD_RPATH "${ORVEL_DEPS_PREFIX}/lib")
list(APPEND CMAKE_INSTALL_RPATH "${ORVEL_DEPS_PREFIX}/lib")

# Debian packages.
find_package(Freetype REQUIRED)
find_package(ZLIB REQUIRED)
find_package(pugixml CONFIG)
if(NOT pugixml_FOUND)
  message(FATAL_ERROR "pugixml was not found (Debian package libpugixml-dev): ${_orvel_run_setup}")
endif()

# libharu ships neither CMake nor pkg-config files.
find_path(ORVEL_HPDF_INCLUDE_DIR hpdf.h)
find_library(ORVEL_HPDF_LIBRARY hpdf)
if(NOT ORVEL_HPDF_INCLUDE_DIR OR NOT ORVEL_HPDF_LIBRARY)
  message(FATAL_ERROR "libharu was not found (Debian package libhpdf-dev): ${_orvel_run_setup}")
endif()
add_library(hpdf UNKNOWN IMPORTED)
set_target_properties(hpdf PROPERTIES
  IMPORTED_LOCATION "${ORVEL_HPDF_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${ORVEL_HPDF_INCLUDE_DIR}")

# SDL3, built from Debian trixie's sources into the prefix.
find_package(SDL3 3.2 CONFIG)
if(NOT SDL3_FOUND)
  message(FATAL_ERROR "SDL3 3.2 was not found under ${ORVEL_DEPS_PREFIX}: ${_orvel_run_setup}")
endif()

# wgpu-native: webgpu.h and wgpu.h under include/webgpu. The library has no
# SONAME, so it is linked by name and found at run time through the RPATH.
set(_orvel_wgpu_library "${ORVEL_DEPS_PREFIX}/lib/libwgpu_native.so")
set(_orvel_wgpu_headers "${ORVEL_DEPS_PREFIX}/include/webgpu")
if(NOT EXISTS "${_orvel_wgpu_library}" OR NOT EXISTS "${_orvel_wgpu_headers}/webgpu.h"
   OR NOT EXISTS "${_orvel_wgpu_headers}/wgpu.h")
  message(FATAL_ERROR "wgpu-native (libwgpu_native.so, webgpu/webgpu.h, webgpu/wgpu.h) was not found under ${ORVEL_DEPS_PREFIX}: ${_orvel_run_setup}")
endif()
add_library(webgpu SHARED IMPORTED)
set_target_properties(webgpu PROPERTIES
  IMPORTED_LOCATION "${_orvel_wgpu_library}"
  IMPORTED_NO_SONAME TRUE
  INTERFACE_INCLUDE_DIRECTORIES "${ORVEL_DEPS_PREFIX}/include")

# Dear ImGui, docking branch, compiled here with the backends the desktop
# uses: SDL3 platform, SDL renderer, WebGPU renderer, and the FreeType loader.
set(ORVEL_IMGUI_DIR "${ORVEL_DEPS_PREFIX}/src/imgui" CACHE PATH "Dear ImGui (docking branch) sources")
if(NOT EXISTS "${ORVEL_IMGUI_DIR}/imgui.h")
  message(FATAL_ERROR "Dear ImGui sources were not found in ${ORVEL_IMGUI_DIR}: ${_orvel_run_setup}")
endif()
file(STRINGS "${ORVEL_IMGUI_DIR}/imgui.h" _orvel_imgui_dock REGEX "^#define IMGUI_HAS_DOCK")
if(NOT _orvel_imgui_dock)
  message(FATAL_ERROR "${ORVEL_IMGUI_DIR} is not the docking branch of Dear ImGui (no IMGUI_HAS_DOCK): ${_orvel_run_setup}")
endif()
set(_orvel_imgui_sources
  imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp
  backends/imgui_impl_sdl3.cpp backends/imgui_impl_sdlrenderer3.cpp backends/imgui_impl_wgpu.cpp
  misc/freetype/imgui_freetype.cpp)
# This distribution's imgui.h turns on the stack layout extension, whose
# code lives in a file of its own.
if(EXISTS "${ORVEL_IMGUI_DIR}/imgui_stacklayout.cpp")
  list(APPEND _orvel_imgui_sources imgui_stacklayout.cpp)
endif()
list(TRANSFORM _orvel_imgui_sources PREPEND "${ORVEL_IMGUI_DIR}/")
# Built with the test engine's item hooks, which the desktop supplies to
# record what was really drawn; the library's own defaults keep every other
# program that links it linking.
add_library(imgui STATIC ${_orvel_imgui_sources} "${CMAKE_CURRENT_LIST_DIR}/imgui_test_engine_defaults.cpp")
target_include_directories(imgui SYSTEM PUBLIC
  "${ORVEL_IMGUI_DIR}" "${ORVEL_IMGUI_DIR}/backends" "${ORVEL_IMGUI_DIR}/misc/freetype")
# imgui_impl_wgpu is written for three dialects of webgpu.h (Dawn's, wgpu-native's
# and WGVK's) and must be told which one it is compiled against: the webgpu
# target above is wgpu-native, so IMGUI_IMPL_WEBGPU_BACKEND_WGPU. It is PUBLIC
# because the backend's header changes with it, and the GPU presenter refuses
# to compile without it.
target_compile_definitions(imgui PUBLIC IMGUI_ENABLE_FREETYPE IMGUI_IMPL_WEBGPU_BACKEND_WGPU IMGUI_ENABLE_TEST_ENGINE)
target_link_libraries(imgui PUBLIC SDL3::SDL3 webgpu Freetype::Freetype)
# Third-party code: its warnings are not ours to fix.
target_compile_options(imgui PRIVATE -w)

# The Inter TrueType fonts made by scripts/fonts/make_inter_ttf.py.
set(ORVEL_FONT_DIR "${ORVEL_DEPS_PREFIX}/share/fonts/inter" CACHE PATH
  "Folder of Inter-Regular.ttf, Inter-Medium.ttf and Inter-SemiBold.ttf")
foreach(_orvel_font IN ITEMS Inter-Regular.ttf Inter-Medium.ttf Inter-SemiBold.ttf)
  if(NOT EXISTS "${ORVEL_FONT_DIR}/${_orvel_font}")
    message(FATAL_ERROR "${_orvel_font} was not found in ${ORVEL_FONT_DIR}: ${_orvel_run_setup}")
  endif()
endforeach()
