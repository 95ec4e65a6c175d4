# cmake/web.cmake — the WebAssembly build (Emscripten): the same program, machine and host
# as the native build, as two products:
#   frameget.js (+ .wasm)  the command-line runner under node, the host's own files at hand,
#                          for headless runs that match the native ones to the byte;
#   site/                  the web page: index.html, frameget-web.js, frameget-web.wasm.
# Configured by tools/dev web-build with emcmake; the native CMakeLists hands over here.

set(FRAMEGET_WEB_FLAGS -fexceptions)
add_compile_options(${FRAMEGET_WEB_FLAGS})
add_link_options(${FRAMEGET_WEB_FLAGS})

# ---- Speed of the WebAssembly code: begin (this block only sets code generation flags) ----
# Wasm SIMD, which node 20 and every current browser run, lets the block transforms of
# memory and the camera's readout go 16 bytes at a time. FRAMEGET_WEB_LTO adds link-time
# optimisation (measured against without: see bench/figures and the notes of the change).
set(FRAMEGET_WEB_SPEED_FLAGS -msimd128)
option(FRAMEGET_WEB_LTO "Link-time optimisation of the WebAssembly build" OFF)
if(FRAMEGET_WEB_LTO)
    list(APPEND FRAMEGET_WEB_SPEED_FLAGS -flto)
endif()
add_compile_options(${FRAMEGET_WEB_SPEED_FLAGS})
add_link_options(${FRAMEGET_WEB_SPEED_FLAGS})
# Under node, a name that is not there is looked up without the cost of a thrown Error (the
# file acts only under node; the page's module has no node to act on).
add_link_options("SHELL:--pre-js ${CMAKE_SOURCE_DIR}/host/web/node_files.js")
# The page's Asyncify instruments every function from which fg_wait may be reached. Every
# function that allocates would be among them, because operator new may call a new-handler
# through a pointer; none is ever set, and std::terminate does not return, so neither waits.
add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,frameget_web>:-sASYNCIFY_REMOVE=['operator new(unsigned long)'$<COMMA>'std::terminate()']>")
# ---- Speed of the WebAssembly code: end ----

include(cmake/FramegetLibraries.cmake)

# The host without the window, and with PNG files written through stb instead of libpng.
# No libpng, libjpeg, video4linux or child processes here: the image: camera reads Netpbm and
# BMP only (the page turns other pictures into PPM with the browser's own decoders), and there
# are no capture devices to list. Their stand-ins are in host/cameras/web/.
file(GLOB HOST_SOURCES CONFIGURE_DEPENDS host/*.cpp host/*/*.cpp)
# No --on-save under node or in the page: neither can start a shell.
list(FILTER HOST_SOURCES EXCLUDE REGEX "host/(main|png_writer|on_save|child_process|spawn)\\.cpp$")
list(FILTER HOST_SOURCES EXCLUDE REGEX "host/(window/|web/|window_part\\.cpp$|keyboard/keymap\\.cpp$)")
list(FILTER HOST_SOURCES EXCLUDE REGEX "host/cameras/(still_png|still_jpeg|capture_devices)\\.cpp$")
file(GLOB HOST_ABSENT_SOURCES CONFIGURE_DEPENDS host/cameras/web/*_absent.cpp)
add_library(frameget_host STATIC ${HOST_SOURCES} ${HOST_ABSENT_SOURCES} host/web/png_writer_stb.cpp)
target_include_directories(frameget_host PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(frameget_host SYSTEM PRIVATE /usr/include/stb)
target_link_libraries(frameget_host PUBLIC frameget_program frameget_platform PRIVATE frameget_warnings)
# The node runner is told its data folder (--data-dir); the page has the files built in.
target_compile_definitions(frameget_host PUBLIC
    FRAMEGET_VERSION="${PROJECT_VERSION}"
    FRAMEGET_DATA_FROM_BINDIR="../share/frameget")

# The command line under node: NODERAWFS gives it the real current directory.
add_executable(frameget host/main.cpp)
target_link_libraries(frameget PRIVATE frameget_host frameget_warnings)
target_link_options(frameget PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
                                     -sEXIT_RUNTIME=1
                                     -sWASM_ASYNC_COMPILATION=0)
# ---- The node runner's start and file calls: begin ----
# Node's crypto is not built at start for a device the runner never reads (node_random.js).
target_link_options(frameget PRIVATE "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/host/web/node_random.js")
# The files put before the module (node_files.js by the --pre-js above) are part of the runner:
# a change to one links the runner again.
set_property(TARGET frameget APPEND PROPERTY LINK_DEPENDS
             ${CMAKE_SOURCE_DIR}/host/web/node_files.js ${CMAKE_SOURCE_DIR}/host/web/node_random.js)
# ---- The node runner's start and file calls: end ----

# The web page. The program's blocking loops hand the thread back to the browser through
# Asyncify at fg_wait; the data files are built into the module; the DOS current
# directory is an in-memory folder.
file(GLOB WEB_HOST_SOURCES CONFIGURE_DEPENDS host/web/*.cpp)
list(FILTER WEB_HOST_SOURCES EXCLUDE REGEX "host/web/png_writer_stb\\.cpp$")
add_executable(frameget_web ${WEB_HOST_SOURCES} host/cameras/web/web_camera.cpp)
target_link_libraries(frameget_web PRIVATE frameget_host frameget_warnings)
set(FRAMEGET_WEB_LIBRARY ${CMAKE_SOURCE_DIR}/host/web/frameget_library.js)
set_target_properties(frameget_web PROPERTIES
    OUTPUT_NAME frameget
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site
    LINK_DEPENDS "${FRAMEGET_WEB_LIBRARY};${CMAKE_SOURCE_DIR}/data/FRAMEGET.MNU;${CMAKE_SOURCE_DIR}/data/FRAMEGET.GLB")
target_link_options(frameget_web PRIVATE
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1
    -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['fg_wait']" -sASYNCIFY_STACK_SIZE=65536
    "-sEXPORTED_RUNTIME_METHODS=['FS']"
    "SHELL:--js-library ${FRAMEGET_WEB_LIBRARY}"
    "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/data/FRAMEGET.MNU@/data/FRAMEGET.MNU"
    "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/data/FRAMEGET.GLB@/data/FRAMEGET.GLB")

# The page around the module: copied into site/ at every build.
file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS host/web/site/*)
add_custom_target(frameget_web_page ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/site
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_PAGE_FILES} ${CMAKE_BINARY_DIR}/site/
    DEPENDS ${WEB_PAGE_FILES}
    COMMENT "Copying the web page into site/")

# The layout units, from the program's own header, for the page's first layout (which runs
# before the module has loaded): written once, in host/render/layout.h.
set(FRAMEGET_LAYOUT_HEADER ${CMAKE_SOURCE_DIR}/host/render/layout.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FRAMEGET_LAYOUT_HEADER})
file(READ ${FRAMEGET_LAYOUT_HEADER} FRAMEGET_LAYOUT_TEXT)
foreach(unit picture_unit_width picture_unit_height border_unit_x border_unit_y
             pointer_width pointer_height)
    if(NOT FRAMEGET_LAYOUT_TEXT MATCHES "[ ,]${unit} = ([0-9]+)")
        message(FATAL_ERROR "host/render/layout.h defines no ${unit}")
    endif()
    set(FRAMEGET_${unit} ${CMAKE_MATCH_1})
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/site/layout.js CONTENT
"// layout.js — made by the build from host/render/layout.h: the units the page lays the
// screen out in (the picture at scale 1, its overscan band, the mouse driver's pixels).
self.framegetLayout = Object.freeze({
  pictureWidth: ${FRAMEGET_picture_unit_width}, pictureHeight: ${FRAMEGET_picture_unit_height},
  borderX: ${FRAMEGET_border_unit_x}, borderY: ${FRAMEGET_border_unit_y},
  pointerWidth: ${FRAMEGET_pointer_width}, pointerHeight: ${FRAMEGET_pointer_height},
});
")

# The page's icons: the program's own, as the site's favicon and its installed app's.
add_custom_target(frameget_web_icons ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/site
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/dist/icons/scalable/frameget.svg ${CMAKE_BINARY_DIR}/site/icon.svg
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/dist/icons/48x48/frameget.png ${CMAKE_BINARY_DIR}/site/icon-48.png
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/dist/icons/128x128/frameget.png ${CMAKE_BINARY_DIR}/site/icon-128.png
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/dist/icons/256x256/frameget.png ${CMAKE_BINARY_DIR}/site/icon-256.png
    COMMENT "Copying the icons into site/")
