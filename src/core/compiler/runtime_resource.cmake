# The tool's resources "EBOOK" and "EBOOK_WIN32": the reader runtime of this
# build, stripped of its symbols, and the Windows runtime of the cross build
# (windows_runtime.cmake), each embedded with the offset of its icon image.
# Included from src/reader/CMakeLists.txt, which defines the runtimes and the
# icon tool.
set(runtime_gen ${CMAKE_CURRENT_BINARY_DIR}/generated)
add_custom_command(OUTPUT ${runtime_gen}/ebook_runtime.bin
  COMMAND ${CMAKE_STRIP} --strip-all -o ${runtime_gen}/ebook_runtime.bin $<TARGET_FILE:bookloom-reader>
  DEPENDS bookloom-reader
  COMMENT "Stripping the reader runtime for the tool")
add_custom_command(OUTPUT ${runtime_gen}/ebook_runtime.S
  COMMAND bookloom_runtime_icon_tool locate ${runtime_gen}/ebook_runtime.bin ${runtime_gen}/icon_image.bin
          ${runtime_gen}/ebook_runtime.S
  DEPENDS bookloom_runtime_icon_tool ${runtime_gen}/ebook_runtime.bin ${runtime_gen}/icon_image.bin
  COMMENT "Locating the reader runtime's icon image")
set_source_files_properties(${runtime_gen}/ebook_runtime.S PROPERTIES OBJECT_DEPENDS ${runtime_gen}/ebook_runtime.bin)

add_custom_command(OUTPUT ${runtime_gen}/ebook_runtime_win32.exe ${runtime_gen}/ebook_runtime_win32.S
  COMMAND bookloom_runtime_icon_tool locate-pe ${BOOKLOOM_WINDOWS_RUNTIME_EXE} ${runtime_gen}/icon_image.bin
          ${runtime_gen}/ebook_runtime_win32.exe ${runtime_gen}/ebook_runtime_win32.S
  DEPENDS bookloom_runtime_icon_tool bookloom_windows_reader ${BOOKLOOM_WINDOWS_RUNTIME_EXE}
          ${runtime_gen}/icon_image.bin
  COMMENT "Locating the Windows reader runtime's icon image")
set_source_files_properties(${runtime_gen}/ebook_runtime_win32.S PROPERTIES
  OBJECT_DEPENDS ${runtime_gen}/ebook_runtime_win32.exe)
add_library(bookloom_runtime_blob STATIC ${runtime_gen}/ebook_runtime.S ${runtime_gen}/ebook_runtime_win32.S)

add_library(bookloom_runtime_resource STATIC ${PROJECT_SOURCE_DIR}/src/core/compiler/runtime_resource.cpp)
target_link_libraries(bookloom_runtime_resource PUBLIC bookloom_options bookloom_platform PRIVATE bookloom_runtime_blob)

# The stripped runtimes on their own, for tools and tests that pack books.
add_custom_target(bookloom_ebook_runtime ALL DEPENDS ${runtime_gen}/ebook_runtime.bin ${runtime_gen}/ebook_runtime_win32.exe)
set(BOOKLOOM_EBOOK_RUNTIME ${runtime_gen}/ebook_runtime.bin CACHE INTERNAL "The stripped reader runtime")
set(BOOKLOOM_WINDOWS_EBOOK_RUNTIME ${runtime_gen}/ebook_runtime_win32.exe CACHE INTERNAL "The Windows reader runtime")
