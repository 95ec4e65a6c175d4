# The Debian package (cpack -G DEB, or `tools/dev package`): the Debian documents under
# /usr/share/doc/frameget and the package's control fields. Configure with
# -DCMAKE_INSTALL_PREFIX=/usr -DFRAMEGET_PACKAGE=ON.
set(FRAMEGET_DEBIAN_REVISION 1 CACHE STRING "Debian revision of the package")
set(FRAMEGET_PACKAGE_MAINTAINER "The FRAMEGET authors <frameget@example.org>"
    CACHE STRING "Maintainer of the package: name <address>")
set(FRAMEGET_DEBIAN_VERSION "${PROJECT_VERSION}-${FRAMEGET_DEBIAN_REVISION}")
set(doc_dir "${CMAKE_BINARY_DIR}/debian-doc")
file(MAKE_DIRECTORY "${doc_dir}")

# The copyright file in Debian's machine-readable format, its licence text taken from
# LICENSE (without the title and copyright lines), blank lines written as " .".
file(STRINGS LICENSE license_lines)
list(SUBLIST license_lines 4 -1 license_lines)
set(license_text "")
foreach(line IN LISTS license_lines)
    if(line STREQUAL "")
        string(APPEND license_text " .\n")
    else()
        string(APPEND license_text " ${line}\n")
    endif()
endforeach()
file(WRITE "${doc_dir}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: frameget
Upstream-Contact: ${FRAMEGET_PACKAGE_MAINTAINER}

Files: *
Copyright: 2026 the FRAMEGET authors
License: Expat
Comment: The program holds the stb_image picture decoder, compiled in from
 Debian's libstb-dev: copyright 2014-2022 Sean Barrett, public domain or Expat.

License: Expat
${license_text}")

# Both changelogs compressed as Debian wants them: gzip -9n (no name, no time stamp).
configure_file(dist/debian/changelog.in "${doc_dir}/changelog.Debian" @ONLY)
# The README goes with them: the man page's SEE ALSO points at it.
add_custom_command(OUTPUT "${doc_dir}/changelog.Debian.gz" "${doc_dir}/changelog.gz"
                          "${doc_dir}/README.md.gz"
    COMMAND gzip -9n -c "${doc_dir}/changelog.Debian" > "${doc_dir}/changelog.Debian.gz"
    COMMAND gzip -9n -c "${CMAKE_SOURCE_DIR}/CHANGELOG" > "${doc_dir}/changelog.gz"
    COMMAND gzip -9n -c "${CMAKE_SOURCE_DIR}/README.md" > "${doc_dir}/README.md.gz"
    DEPENDS "${doc_dir}/changelog.Debian" "${CMAKE_SOURCE_DIR}/CHANGELOG"
            "${CMAKE_SOURCE_DIR}/README.md" VERBATIM)
add_custom_target(frameget_debian_doc ALL
    DEPENDS "${doc_dir}/changelog.Debian.gz" "${doc_dir}/changelog.gz" "${doc_dir}/README.md.gz")
install(FILES "${doc_dir}/copyright" "${doc_dir}/changelog.Debian.gz" "${doc_dir}/changelog.gz"
              "${doc_dir}/README.md.gz"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/frameget)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME frameget)
set(CPACK_PACKAGE_VENDOR "the FRAMEGET authors")
set(CPACK_PACKAGE_CONTACT "${FRAMEGET_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${FRAMEGET_DEBIAN_REVISION}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${FRAMEGET_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The video: camera runs ffmpeg; everything else works without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "still capture from a video digitiser, on an emulated PC")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"FRAMEGET takes still pictures from a video digitiser. It was written for
a DOS PC with a VGA card, a mouse, a PC speaker and a digitiser card;
this is its rebuild for Linux, with the same screens, sounds, files and
exit codes, running on an emulated PC of its own.

It runs in a window or headless from an input script. Its digitiser is
fed by a built-in moving test pattern, a picture file, a YUV4MPEG2
stream or, through ffmpeg, a webcam or any video. Pictures are saved as
320 x 200 PCX files, or as 24-bit TGA files from colour capture through
a red, green and blue filter; sequences save up to a thousand pictures
in one go.")
include(CPack)
