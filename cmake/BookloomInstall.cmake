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
install(FILES ${BOOKLOOM_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
