# cmake --install: everything that runs lands in one private folder, <prefix>/lib/vantrel, since
# the program and the command-line tool load libPortlink.so from their own folder and read
# Vantrel.ini there; <prefix>/bin holds links to the three programs (a link is followed to the
# real folder, so it finds the library). The desktop entry and its icons go where desktops look.

set(VANTREL_INSTALL_FOLDER lib/vantrel)

foreach(program IN ITEMS Vantrel vantrel-cli vantrel-instrument)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${VANTREL_INSTALL_FOLDER})
    install(CODE "
      set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
      file(MAKE_DIRECTORY \"\${bin}\")
      file(CREATE_LINK \"../${VANTREL_INSTALL_FOLDER}/${program}\" \"\${bin}/${program}\" SYMBOLIC)
      message(STATUS \"Installing: \${bin}/${program} -> ../${VANTREL_INSTALL_FOLDER}/${program}\")")
  endif()
endforeach()
if(TARGET Portlink)
  install(TARGETS Portlink LIBRARY DESTINATION ${VANTREL_INSTALL_FOLDER})
endif()
if(TARGET vantrel_manual_pdf)
  install(FILES ${CMAKE_BINARY_DIR}/bin/VantrelManual.pdf DESTINATION ${VANTREL_INSTALL_FOLDER})
endif()

install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/vantrel.desktop DESTINATION share/applications)
foreach(size IN ITEMS 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/vantrel-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME vantrel.png)
endforeach()
