# `cmake --install` lays out the same tool folder as the build, under
# <prefix>/lib/bookloom (the tools find their Themes, languages and manual
# beside themselves), with launchers in <prefix>/bin and what a desktop
# needs to offer the studio: its entry, its icon and the project file type.
include(GNUInstallDirs)
set(BOOKLOOM_INSTALL_TOOL_DIR ${CMAKE_INSTALL_LIBDIR}/bookloom)

install(TARGETS bookloom RUNTIME DESTINATION ${BOOKLOOM_INSTALL_TOOL_DIR})
if(TARGET bookloom-studio)
  install(TARGETS bookloom-studio RUNTIME DESTINATION ${BOOKLOOM_INSTALL_TOOL_DIR})
endif()
install(DIRECTORY ${BOOKLOOM_TOOL_DIR}/Themes ${BOOKLOOM_TOOL_DIR}/language
        DESTINATION ${BOOKLOOM_INSTALL_TOOL_DIR})
install(PROGRAMS ${BOOKLOOM_TOOL_DIR}/Manual DESTINATION ${BOOKLOOM_INSTALL_TOOL_DIR})
install(FILES ${BOOKLOOM_MAN_PAGE} ${BOOKLOOM_READER_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Where bash-completion, zsh and fish look for the completions of packages.
install(FILES ${BOOKLOOM_COMPLETION_DIR}/bookloom DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${BOOKLOOM_COMPLETION_DIR}/_bookloom DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${BOOKLOOM_COMPLETION_DIR}/bookloom.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# Relative links, so the installed tree can be moved as a whole.
foreach(program bookloom bookloom-studio)
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(CREATE_LINK \"../${BOOKLOOM_INSTALL_TOOL_DIR}/${program}\" \"\${bin}/${program}\" SYMBOLIC)")
endforeach()

set(desktop ${PROJECT_SOURCE_DIR}/resources/desktop)
install(FILES ${desktop}/bookloom-studio.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop}/bookloom-studio.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
foreach(size 16 24 32 48 64 128 256)
  set(icon ${PROJECT_SOURCE_DIR}/resources/icons/bookloom-studio-${size}.png)
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME bookloom-studio.png)
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/mimetypes
          RENAME application-x-bookloom-project.png)
endforeach()

# The desktop learns of the .ebj type and the studio's entry from its caches:
# refreshed here when the prefix is the user's own (no DESTDIR, a prefix in
# the home folder), else named for the packager or administrator to run.
install(CODE "
  set(data \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
  set(home \"\$ENV{HOME}\")
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND NOT home STREQUAL \"\" AND \"\${CMAKE_INSTALL_PREFIX}/\" MATCHES \"^\${home}/\")
    find_program(update_mime update-mime-database)
    find_program(update_desktop update-desktop-database)
    if(update_mime)
      execute_process(COMMAND \${update_mime} \"\${data}/mime\")
    endif()
    if(update_desktop)
      execute_process(COMMAND \${update_desktop} \"\${data}/applications\")
    endif()
    message(STATUS \"Refreshed the desktop's file types and entries under \${data}\")
  else()
    message(STATUS \"To make the .ebj file type known to the desktop, run: \"
                   \"update-mime-database \${data}/mime && update-desktop-database \${data}/applications\")
  endif()")
