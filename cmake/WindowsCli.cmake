# The command-line tool for Windows, for a cross build started by
# src/cli/windows_cli.cmake: the core without its EPUB export and import
# (libxml2 and minizip have no Windows build here), and the tool. Code pages
# go through the system's API instead of ICU. The tool carries the host
# build's Windows reader runtime, so that a book it compiles is the one
# "--target windows" gives on Linux.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
enable_language(ASM)

# zlib from MinGW-w64; the rest from scripts/windows-deps.sh's folder.
find_library(BOOKLOOM_ZLIB_STATIC NAMES libz.a REQUIRED)
find_path(BOOKLOOM_ZLIB_INCLUDE zlib.h REQUIRED)
add_library(bookloom_zlib INTERFACE)
target_link_libraries(bookloom_zlib INTERFACE ${BOOKLOOM_ZLIB_STATIC})
target_include_directories(bookloom_zlib INTERFACE ${BOOKLOOM_ZLIB_INCLUDE})
foreach(dep libdeflate=bookloom_libdeflate libjpeg=JPEG::JPEG libgif=GIF::GIF libpng=PNG::PNG)
  string(REPLACE "=" ";" dep ${dep})
  list(GET dep 0 file)
  list(GET dep 1 target)
  add_library(${target} INTERFACE IMPORTED)
  set(link ${BOOKLOOM_WINDOWS_DEPS}/lib/${file}.a)
  # libpng deflates through zlib.
  if(file STREQUAL "libpng")
    list(APPEND link ${BOOKLOOM_ZLIB_STATIC})
  endif()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${link}"
    INTERFACE_INCLUDE_DIRECTORIES ${BOOKLOOM_WINDOWS_DEPS}/include)
endforeach()

# nlohmann-json is header-only: its folder alone from the host's include folder.
set(json_only ${CMAKE_BINARY_DIR}/generated/nlohmann-only)
file(MAKE_DIRECTORY ${json_only})
file(CREATE_LINK ${BOOKLOOM_JSON_INCLUDE}/nlohmann ${json_only}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${json_only})

# Windows 7 and later, the wide API throughout.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE NOMINMAX)

foreach(folder platform archive html sources contents shell appearance language compiler)
  add_subdirectory(src/core/${folder})
endforeach()
add_library(bookloom_core INTERFACE)
target_link_libraries(bookloom_core INTERFACE
  bookloom_platform bookloom_codepage bookloom_archive bookloom_html bookloom_sources
  bookloom_contents bookloom_shell bookloom_appearance bookloom_language bookloom_compiler)

# "EBOOK" and "EBOOK_WIN32" are both the host's Windows runtime, with the
# icon offset the host found in it.
set(runtime_gen ${CMAKE_BINARY_DIR}/generated/runtime)
set(c_prefix "")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(c_prefix "_")
endif()
add_custom_command(OUTPUT ${runtime_gen}/ebook_runtimes.S
  COMMAND ${CMAKE_COMMAND} -DHOST_ASM=${BOOKLOOM_HOST_RUNTIME_ASM} -DRUNTIME=${BOOKLOOM_HOST_RUNTIME}
          -DPREFIX=${c_prefix} -DOUT=${runtime_gen}/ebook_runtimes.S
          -P ${PROJECT_SOURCE_DIR}/cmake/windows_runtime_asm.cmake
  DEPENDS ${BOOKLOOM_HOST_RUNTIME_ASM} ${BOOKLOOM_HOST_RUNTIME} ${PROJECT_SOURCE_DIR}/cmake/windows_runtime_asm.cmake
  COMMENT "Embedding the Windows reader runtime")
set_source_files_properties(${runtime_gen}/ebook_runtimes.S PROPERTIES OBJECT_DEPENDS ${BOOKLOOM_HOST_RUNTIME})
add_library(bookloom_runtime_blob STATIC ${runtime_gen}/ebook_runtimes.S)
add_library(bookloom_runtime_resource STATIC ${PROJECT_SOURCE_DIR}/src/reader/resource/runtime_resource.cpp)
target_link_libraries(bookloom_runtime_resource PUBLIC bookloom_options bookloom_platform PRIVATE bookloom_runtime_blob)

add_subdirectory(src/cli)

# The Windows side of the system layer, tested under Wine (tests/windows),
# with GoogleTest built from Debian's sources of it (package googletest).
set(BOOKLOOM_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${BOOKLOOM_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL)
add_executable(bookloom_windows_core_tests
  ${PROJECT_SOURCE_DIR}/tests/windows/core/system_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/core/platform/per_thread_test.cpp)
target_link_libraries(bookloom_windows_core_tests PRIVATE bookloom_options bookloom_sources bookloom_codepage GTest::gtest_main)
target_link_options(bookloom_windows_core_tests PRIVATE -static)
