# The Windows reader runtime: the same reader cross-built for 32-bit Windows
# with MinGW-w64 in a build of its own (the top-level project with
# BOOKLOOM_RUNTIME_ONLY), from the code page tables and icon image this
# build made. Included from CMakeLists.txt beside this file.
include(ExternalProject)

find_program(BOOKLOOM_MINGW_CXX i686-w64-mingw32-g++-posix)
if(NOT BOOKLOOM_MINGW_CXX)
  message(FATAL_ERROR "The Windows reader runtime needs the MinGW-w64 cross compiler "
                      "(Debian: g++-mingw-w64-i686-posix libz-mingw-w64-dev); scripts/install-deps.sh installs it.")
endif()
# Boost and nlohmann-json are header-only and portable: the cross build
# links their folders, and only those, from the host's include folders.
list(GET Boost_INCLUDE_DIRS 0 boost_include)
get_target_property(json_include nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
list(GET json_include 0 json_include)

# What the cross build takes from this one.
add_custom_target(bookloom_reader_generated DEPENDS ${gen}/decode_tables.bin ${gen}/name_tables.bin ${gen}/fold_tables.bin ${gen}/icon_image.ico ${gen}/icon_image.bin)

set(windows_build ${CMAKE_CURRENT_BINARY_DIR}/windows)
set(BOOKLOOM_WINDOWS_RUNTIME_EXE ${windows_build}/bookloom-reader.exe)
ExternalProject_Add(bookloom_windows_reader
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${windows_build}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DBOOKLOOM_RUNTIME_ONLY=ON
    -DBOOKLOOM_HOST_GENERATED=${gen}
    -DBOOKLOOM_BOOST_INCLUDE=${boost_include}
    -DBOOKLOOM_JSON_INCLUDE=${json_include}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${windows_build} --target bookloom-reader
  BUILD_BYPRODUCTS ${BOOKLOOM_WINDOWS_RUNTIME_EXE}
  INSTALL_COMMAND ""
  # The sources are this project's own: look at them on every build.
  BUILD_ALWAYS ON
  DEPENDS bookloom_reader_generated)
