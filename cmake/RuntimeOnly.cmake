# The reader runtime alone, for a cross build: the folders of the core the
# reader links, then the reader. Only the runtime is built; the other
# libraries those folders define are left out of the build.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

find_library(BOOKLOOM_ZLIB_STATIC NAMES libz.a REQUIRED)
find_path(BOOKLOOM_ZLIB_INCLUDE zlib.h REQUIRED)
add_library(bookloom_zlib INTERFACE)
target_link_libraries(bookloom_zlib INTERFACE ${BOOKLOOM_ZLIB_STATIC})
target_include_directories(bookloom_zlib INTERFACE ${BOOKLOOM_ZLIB_INCLUDE})

# Named by libraries of those folders that the runtime never links.
foreach(unused ICU::uc ICU::i18n JPEG::JPEG GIF::GIF PNG::PNG)
  add_library(${unused} INTERFACE IMPORTED)
endforeach()

foreach(folder platform archive html contents appearance compiler)
  add_subdirectory(src/core/${folder} EXCLUDE_FROM_ALL)
endforeach()
add_subdirectory(src/reader)
