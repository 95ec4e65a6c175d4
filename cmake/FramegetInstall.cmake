# Install rules: the program, its data folder, the man page, the desktop entry, the icons
# and the AppStream metadata.
install(TARGETS frameget RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET frameget_window)
    # A part only frameget loads, not a library for others: no version in its name, no link.
    install(TARGETS frameget_window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/frameget
            PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
install(FILES data/FRAMEGET.MNU data/FRAMEGET.GLB DESTINATION ${CMAKE_INSTALL_DATADIR}/frameget)

# The man page takes its version from the project; it is installed compressed (gzip -9n:
# no name, no time stamp, the same bytes every build).
configure_file(dist/frameget.1 ${CMAKE_BINARY_DIR}/frameget.1 @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/frameget.1.gz
    COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/frameget.1 > ${CMAKE_BINARY_DIR}/frameget.1.gz
    DEPENDS ${CMAKE_BINARY_DIR}/frameget.1 VERBATIM)
add_custom_target(frameget_man ALL DEPENDS ${CMAKE_BINARY_DIR}/frameget.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/frameget.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The desktop entry starts frameget through frameget-desktop, which saves the pictures into the
# user's Pictures folder, in FRAMEGET; the wrapper finds frameget relative to itself.
set(FRAMEGET_WRAPPER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/frameget)
file(RELATIVE_PATH FRAMEGET_FROM_LIBEXEC ${CMAKE_INSTALL_PREFIX}/${FRAMEGET_WRAPPER_DIR}
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/frameget)
configure_file(dist/frameget-desktop.in ${CMAKE_BINARY_DIR}/frameget-desktop @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/frameget-desktop DESTINATION ${FRAMEGET_WRAPPER_DIR})
# The entry names the wrapper by its full path under the prefix given at install time.
install(CODE "
    set(FRAMEGET_DESKTOP_WRAPPER \"\${CMAKE_INSTALL_PREFIX}/${FRAMEGET_WRAPPER_DIR}/frameget-desktop\")
    configure_file(\"${CMAKE_SOURCE_DIR}/dist/frameget.desktop\"
                   \"${CMAKE_BINARY_DIR}/frameget.desktop\" @ONLY)")
install(FILES ${CMAKE_BINARY_DIR}/frameget.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icons, made by make_artwork --icons, in the hicolor theme.
foreach(size 48x48 128x128 256x256)
    install(FILES dist/icons/${size}/frameget.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
install(FILES dist/icons/scalable/frameget.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The AppStream metadata takes its release's version from the project, and its home page and
# the README's screenshots from the project's repository.
set(FRAMEGET_APPSTREAM_ID io.github.frameget.frameget)
set(FRAMEGET_HOMEPAGE "https://github.com/frameget/frameget" CACHE STRING "the project's home page")
set(FRAMEGET_SCREENSHOTS_URL "https://raw.githubusercontent.com/frameget/frameget/main/docs/screenshots"
    CACHE STRING "where the README's screenshots are served")
configure_file(dist/frameget.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${FRAMEGET_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${FRAMEGET_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
