# cmake -P: writes OUT, a PE/COFF assembler file placing RUNTIME once as both
# runtime resources of the Windows tool ("EBOOK" and "EBOOK_WIN32"), with the
# icon offset read from HOST_ASM (the host's assembler file for the same
# runtime). PREFIX is what the target puts before a C name ("_" on 32-bit
# Windows).
file(STRINGS ${HOST_ASM} offset_line REGEX "^[ \t]*\\.long[ \t]+[0-9]+")
string(REGEX MATCH "[0-9]+" offset "${offset_line}")
if(NOT offset)
  message(FATAL_ERROR "No icon offset in ${HOST_ASM}")
endif()
set(names ${PREFIX}bookloom_ebook_runtime ${PREFIX}bookloom_windows_runtime)
set(globals "")
foreach(suffix "" _end _icon_offset)
  foreach(name ${names})
    string(APPEND globals "  .global ${name}${suffix}\n")
  endforeach()
endforeach()
list(JOIN names "_icon_offset:\n" offset_labels)
list(JOIN names ":\n" begin_labels)
list(JOIN names "_end:\n" end_labels)
file(WRITE ${OUT}.new "\
  .section .rdata.bookloom_runtime,\"dr\"
${globals}  .balign 16
${offset_labels}_icon_offset:
  .long ${offset}
  .balign 16
${begin_labels}:
  .incbin \"${RUNTIME}\"
${end_labels}_end:
  .byte 0
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
