# One interface target carries the language level and the warnings; every
# target of the project links it instead of setting flags of its own.
add_library(bookloom_options INTERFACE)
target_compile_features(bookloom_options INTERFACE cxx_std_20)
set_target_properties(bookloom_options PROPERTIES INTERFACE_CXX_EXTENSIONS OFF)
target_compile_options(bookloom_options INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Wunused -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion
    -Wformat=2 -Wimplicit-fallthrough>
  $<$<CXX_COMPILER_ID:MSVC>:/W4 /permissive- /utf-8>)
target_include_directories(bookloom_options INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated/include)

# The version, written once in the project() call, as a header.
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in ${PROJECT_BINARY_DIR}/generated/include/bookloom_version.h
               @ONLY)

# bookloom_add_library(name SOURCES ... DEPS ... PRIVATE_DEPS ...): a static
# library of the sources with the project's options; DEPS are linked
# publicly (its headers use them), PRIVATE_DEPS for its sources alone.
function(bookloom_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC bookloom_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
endfunction()

# Embedding files into binaries (bookloom_embed_files), one way for every build.
include(${CMAKE_CURRENT_LIST_DIR}/BookloomEmbed.cmake)
