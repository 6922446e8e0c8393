# cmake --install: everything that runs lands in one private folder, <prefix>/<libdir>/vantrel,
# since the program and the command-line tool load libPortlink.so from their own folder and read
# Vantrel.ini there; <prefix>/bin holds links to the three programs, and `vantrel` to the
# program (a link is followed to the real folder, so it finds the library). The manual pages,
# the desktop entry, its icons and the software centre's entry go where their readers look.

# CMAKE_INSTALL_LIBDIR: lib under /usr/local or a prefix of one's own, lib/<multiarch> under
# /usr on Debian (and as a Debian package build gives it).
include(GNUInstallDirs)
set(VANTREL_INSTALL_FOLDER ${CMAKE_INSTALL_LIBDIR}/vantrel)
# Beside the programs by default, where Help > Manual opens it; elsewhere (a package's doc
# folder), a link beside the programs leads to it.
set(VANTREL_INSTALL_MANUALDIR ${VANTREL_INSTALL_FOLDER} CACHE STRING "Folder under the prefix for VantrelManual.pdf")
# Where the pictures of docs/screenshots/ are published, for the software centre's entry.
set(VANTREL_SCREENSHOT_URL "https://vantrel.org/docs/screenshots" CACHE STRING
    "Web address of the folder holding the screenshots of docs/screenshots")
set(VANTREL_APPSTREAM_ID org.vantrel.Vantrel)

# A relative link at <prefix>/<from> to <prefix>/<to>, made at install time under DESTDIR.
function(vantrel_install_link from to)
  get_filename_component(folder ${from} DIRECTORY)
  file(RELATIVE_PATH target /prefix/${folder} /prefix/${to})
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${from}\")
    get_filename_component(folder \"\${link}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${folder}\")
    file(CREATE_LINK \"${target}\" \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link} -> ${target}\")")
endfunction()

foreach(program IN ITEMS Vantrel vantrel-cli vantrel-instrument)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${VANTREL_INSTALL_FOLDER})
    vantrel_install_link(${CMAKE_INSTALL_BINDIR}/${program} ${VANTREL_INSTALL_FOLDER}/${program})
  endif()
endforeach()
if(TARGET Vantrel)
  vantrel_install_link(${CMAKE_INSTALL_BINDIR}/vantrel ${VANTREL_INSTALL_FOLDER}/Vantrel)
endif()
if(TARGET Portlink)
  install(TARGETS Portlink LIBRARY DESTINATION ${VANTREL_INSTALL_FOLDER})
endif()
if(TARGET vantrel_manual_pdf)
  install(FILES ${CMAKE_BINARY_DIR}/bin/VantrelManual.pdf DESTINATION ${VANTREL_INSTALL_MANUALDIR})
  if(NOT VANTREL_INSTALL_MANUALDIR STREQUAL VANTREL_INSTALL_FOLDER)
    vantrel_install_link(${VANTREL_INSTALL_FOLDER}/VantrelManual.pdf ${VANTREL_INSTALL_MANUALDIR}/VantrelManual.pdf)
  endif()
endif()

# The manual pages, kept beside each program's code, with the build's version filled in.
set(VANTREL_MAN_PAGES
    ${CMAKE_SOURCE_DIR}/app/gui/Vantrel.1.in
    ${CMAKE_SOURCE_DIR}/cli/vantrel-cli.1.in
    ${CMAKE_SOURCE_DIR}/emulator/vantrel-instrument.1.in)
foreach(source IN LISTS VANTREL_MAN_PAGES)
  get_filename_component(page ${source} NAME_WLE)
  configure_file(${source} ${CMAKE_BINARY_DIR}/man/man1/${page} @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/man1/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
vantrel_install_link(${CMAKE_INSTALL_MANDIR}/man1/vantrel.1 ${CMAKE_INSTALL_MANDIR}/man1/Vantrel.1)

install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/vantrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN ITEMS 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/vantrel-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vantrel.png)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/resources/desktop/${VANTREL_APPSTREAM_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/metainfo/${VANTREL_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/metainfo/${VANTREL_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
