# The Windows program, cross-built with MinGW (cmake/mingw-w64-x86_64.cmake): the layer's
# toolkit-free rooms and its Win32 back end, no Qt. Rooms that are not there yet are skipped,
# so the build grows as the layer's pieces arrive.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 12)
  message(FATAL_ERROR "MinGW GCC 12 or newer is needed for C++20")
endif()
enable_language(RC)

set(WIN_WARNINGS -Wall -Wextra -Wpedantic)
if(SCREENSHOT_WERROR)
  list(APPEND WIN_WARNINGS -Werror)
endif()
# The wide calls throughout; Windows 10 is the oldest system served.
set(WIN_DEFINITIONS UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00 WINVER=0x0A00)
# uuid before oleacc, or IID_IAccessible resolves to a thunk and QueryInterface fails.
set(WIN_SYSTEM_LIBRARIES user32 gdi32 comctl32 comdlg32 shell32 ole32 oleaut32 uuid oleacc windowscodecs)

set(WIN_PLATFORM_DIR ${CMAKE_CURRENT_SOURCE_DIR}/platform)
set(WIN_PLATFORM_ROOMS image core backend win32 os/win32)
set(WIN_PLATFORM_SOURCES "")
set(WIN_PLATFORM_INCLUDES ${WIN_PLATFORM_DIR}/include)
foreach(room IN LISTS WIN_PLATFORM_ROOMS)
  if(IS_DIRECTORY ${WIN_PLATFORM_DIR}/${room})
    file(GLOB room_sources CONFIGURE_DEPENDS ${WIN_PLATFORM_DIR}/${room}/*.cpp)
    list(APPEND WIN_PLATFORM_SOURCES ${room_sources})
    list(APPEND WIN_PLATFORM_INCLUDES ${WIN_PLATFORM_DIR}/${room})
  endif()
endforeach()
# Linux's JPEG reader (libjpeg) stays on Linux; the Windows one stands in its place.
foreach(src IN LISTS WIN_PLATFORM_SOURCES)
  file(STRINGS ${src} uses_libjpeg REGEX "#include [<\"]jpeglib.h[>\"]")
  if(uses_libjpeg)
    list(REMOVE_ITEM WIN_PLATFORM_SOURCES ${src})
  endif()
endforeach()
# Until the portable classes have all moved to their room, the conversions and failures are
# the one portable file still outside it that the Windows pieces need.
file(GLOB WIN_PLATFORM_UNMOVED ${WIN_PLATFORM_DIR}/*.cpp)
if(EXISTS ${WIN_PLATFORM_DIR}/SysUtils.cpp)
  list(APPEND WIN_PLATFORM_SOURCES ${WIN_PLATFORM_DIR}/SysUtils.cpp)
endif()
# Until the pixel rows have a toolkit-free header in one of these rooms, a stand-in of the
# same shape.
set(pixel_rows_found OFF)
foreach(room IN LISTS WIN_PLATFORM_ROOMS)
  if(EXISTS ${WIN_PLATFORM_DIR}/${room}/PixelBuffer.h OR EXISTS ${WIN_PLATFORM_DIR}/${room}/PixelStore.h)
    set(pixel_rows_found ON)
  endif()
endforeach()
if(NOT pixel_rows_found)
  list(APPEND WIN_PLATFORM_INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/standin)
endif()
# stb_image, header only, from Debian's libstb-dev: only its own folder, not the host's headers.
find_path(STB_IMAGE_DIR stb_image.h PATHS /usr/include/stb NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
list(APPEND WIN_PLATFORM_INCLUDES ${STB_IMAGE_DIR})

function(windows_target_defaults target)
  target_compile_options(${target} PRIVATE ${WIN_WARNINGS})
  target_compile_definitions(${target} PRIVATE ${WIN_DEFINITIONS})
endfunction()

add_library(win_platform OBJECT ${WIN_PLATFORM_SOURCES})
target_include_directories(win_platform PUBLIC ${WIN_PLATFORM_INCLUDES})
target_link_libraries(win_platform PUBLIC ${WIN_SYSTEM_LIBRARIES})
windows_target_defaults(win_platform)
# The same objects as an archive, for tests that take only the pieces they use.
add_library(win_platform_archive STATIC $<TARGET_OBJECTS:win_platform>)
target_link_libraries(win_platform_archive PUBLIC win_platform)

# The icon, the manifest (common controls 6, per-monitor DPI awareness v2, long paths) and
# the version.
set(RESOURCES_DIR ${CMAKE_CURRENT_SOURCE_DIR}/resources)
configure_file(${RESOURCES_DIR}/screenshot.rc.in ${CMAKE_CURRENT_BINARY_DIR}/screenshot.rc @ONLY)
set(WIN_PROGRAM_RESOURCE ${CMAKE_CURRENT_BINARY_DIR}/screenshot.rc)
set_source_files_properties(${WIN_PROGRAM_RESOURCE} PROPERTIES
  OBJECT_DEPENDS "${RESOURCES_DIR}/icon.ico;${RESOURCES_DIR}/screenshot.exe.manifest")

include(${CMAKE_CURRENT_LIST_DIR}/EmbedResources.cmake)

# The program itself, once the portable core (no class left outside its room) and the Win32
# windows are there to build it.
file(GLOB WIN_WINDOW_SOURCES ${WIN_PLATFORM_DIR}/win32/*.cpp)
list(FILTER WIN_WINDOW_SOURCES EXCLUDE REGEX "/GdiScreen\\.cpp$")
if(IS_DIRECTORY ${WIN_PLATFORM_DIR}/core AND NOT WIN_PLATFORM_UNMOVED AND WIN_WINDOW_SOURCES)
  file(GLOB CONTROLS_SOURCES CONFIGURE_DEPENDS controls/*.cpp)
  file(GLOB APP_UNIT_SOURCES CONFIGURE_DEPENDS app/Unit*.cpp)
  add_executable(screenshot WIN32 app/main.cpp app/CommandLine.cpp ${APP_UNIT_SOURCES}
    ${CONTROLS_SOURCES} ${WIN_PROGRAM_RESOURCE})
  set_source_files_properties(app/CommandLine.cpp PROPERTIES COMPILE_DEFINITIONS SCREENSHOT_VERSION="${PROJECT_VERSION}")
  target_include_directories(screenshot PRIVATE app controls)
  target_link_libraries(screenshot PRIVATE win_platform)
  windows_target_defaults(screenshot)
  embed_resources(screenshot ${APP_RESOURCES})
  set(WIN_PROGRAM_BUILT ON)
else()
  message(STATUS "The Windows program waits for platform/core and platform/win32; building its pieces and tests")
  set(WIN_PROGRAM_BUILT OFF)
endif()

if(SCREENSHOT_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
