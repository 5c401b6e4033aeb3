# The command-line tool for 32-bit Windows, "bookloom.exe", cross-built with
# MinGW-w64 in a build of its own (the top-level project with
# BOOKLOOM_WINDOWS_CLI_ONLY, see cmake/WindowsCli.cmake). The libraries
# Debian has no MinGW package of are built first from Debian's source
# packages (scripts/windows-deps.sh). Included from CMakeLists.txt beside this
# file; tests/windows runs the tool under Wine.
option(BOOKLOOM_WINDOWS_CLI "Cross-build the command-line tool for Windows (MinGW-w64)" ON)
if(NOT BOOKLOOM_WINDOWS_CLI)
  unset(BOOKLOOM_WINDOWS_TOOL_DIR CACHE)
  return()
endif()
include(ExternalProject)

set(windows_cli_build ${CMAKE_BINARY_DIR}/windows-cli)
set(windows_deps ${windows_cli_build}/deps)
add_custom_command(OUTPUT ${windows_deps}/.windows-deps-2
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-deps.sh ${windows_deps} ${windows_cli_build}/deps-work
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/windows-deps.sh
  COMMENT "Building libdeflate, giflib, libjpeg-turbo and libpng for Windows from Debian's sources")
add_custom_target(bookloom_windows_deps DEPENDS ${windows_deps}/.windows-deps-2)

get_target_property(json_include nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
list(GET json_include 0 json_include)
get_filename_component(host_runtime_gen ${BOOKLOOM_WINDOWS_EBOOK_RUNTIME} DIRECTORY)

set(BOOKLOOM_WINDOWS_CLI_EXE ${windows_cli_build}/build/bookloom.exe CACHE INTERNAL "The command-line tool for Windows")
set(BOOKLOOM_WINDOWS_CORE_TESTS_EXE ${windows_cli_build}/build/bookloom_windows_core_tests.exe CACHE INTERNAL
    "The tests of the core's Windows system layer")
ExternalProject_Add(bookloom_windows_cli
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${windows_cli_build}/build
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DBOOKLOOM_WINDOWS_CLI_ONLY=ON
    -DBOOKLOOM_WINDOWS_DEPS=${windows_deps}
    -DBOOKLOOM_JSON_INCLUDE=${json_include}
    -DBOOKLOOM_HOST_RUNTIME=${BOOKLOOM_WINDOWS_EBOOK_RUNTIME}
    -DBOOKLOOM_HOST_RUNTIME_ASM=${host_runtime_gen}/ebook_runtime_win32.S
    -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
    -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${windows_cli_build}/build --target bookloom bookloom_windows_core_tests
  BUILD_BYPRODUCTS ${BOOKLOOM_WINDOWS_CLI_EXE} ${BOOKLOOM_WINDOWS_CORE_TESTS_EXE}
  INSTALL_COMMAND ""
  # The sources are this project's own: look at them on every build.
  BUILD_ALWAYS ON
  DEPENDS bookloom_windows_deps bookloom_ebook_runtime)

# A runnable tool folder for Windows, build/bookloom-windows/: bookloom.exe,
# with the skins and language files beside it (resources/CMakeLists.txt).
set(BOOKLOOM_WINDOWS_TOOL_DIR ${CMAKE_BINARY_DIR}/bookloom-windows CACHE INTERNAL "The tool folder for Windows")
add_custom_command(OUTPUT ${BOOKLOOM_WINDOWS_TOOL_DIR}/bookloom.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${BOOKLOOM_WINDOWS_CLI_EXE} ${BOOKLOOM_WINDOWS_TOOL_DIR}/bookloom.exe
  DEPENDS bookloom_windows_cli ${BOOKLOOM_WINDOWS_CLI_EXE})
add_custom_target(bookloom_windows_tool ALL DEPENDS ${BOOKLOOM_WINDOWS_TOOL_DIR}/bookloom.exe)
