# cmake/web.cmake — the WebAssembly build (Emscripten): the same program, machine and host
# as the native build, as two products:
#   frameget.js (+ .wasm)  the command-line runner under node, the host's own files at hand,
#                          for headless runs that match the native ones to the byte;
#   site/                  the web page: index.html, frameget-web.js, frameget-web.wasm.
# Configured by tools/dev web-build with emcmake; the native CMakeLists hands over here.

set(FRAMEGET_WEB_FLAGS -fexceptions)
add_compile_options(${FRAMEGET_WEB_FLAGS})
add_link_options(${FRAMEGET_WEB_FLAGS})

add_library(frameget_warnings INTERFACE)
target_compile_options(frameget_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                                                   -Wnon-virtual-dtor -Wimplicit-fallthrough
                                                   -Wno-missing-field-initializers)

file(GLOB PLATFORM_SOURCES CONFIGURE_DEPENDS platform/*.cpp platform/machine/*.cpp platform/devices/*.cpp)
add_library(frameget_platform STATIC ${PLATFORM_SOURCES})
target_include_directories(frameget_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(frameget_platform SYSTEM PRIVATE /usr/include/stb)
target_link_libraries(frameget_platform PRIVATE frameget_warnings)

file(GLOB PROGRAM_SOURCES CONFIGURE_DEPENDS app/*.cpp capture/*.cpp pictures/*.cpp gfx/*.cpp support/*.cpp)
add_library(frameget_program STATIC ${PROGRAM_SOURCES})
target_include_directories(frameget_program PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(frameget_program PUBLIC frameget_platform PRIVATE frameget_warnings)

# The host without the window, and with PNG files written through stb instead of libpng.
file(GLOB HOST_SOURCES CONFIGURE_DEPENDS host/*.cpp host/*/*.cpp)
list(FILTER HOST_SOURCES EXCLUDE REGEX "host/(main|png_writer)\\.cpp$")
list(FILTER HOST_SOURCES EXCLUDE REGEX "host/(window|web)/")
add_library(frameget_host STATIC ${HOST_SOURCES} host/web/png_writer_stb.cpp)
target_include_directories(frameget_host PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(frameget_host SYSTEM PRIVATE /usr/include/stb)
target_link_libraries(frameget_host PUBLIC frameget_program frameget_platform PRIVATE frameget_warnings)
target_compile_definitions(frameget_host PUBLIC
    FRAMEGET_VERSION="${PROJECT_VERSION}"
    FRAMEGET_SOURCE_DATA_DIR="${CMAKE_SOURCE_DIR}/data"
    FRAMEGET_INSTALLED_DATA_DIR="${CMAKE_SOURCE_DIR}/data")

# The command line under node: NODERAWFS gives it the real current directory.
add_executable(frameget host/main.cpp)
target_link_libraries(frameget PRIVATE frameget_host frameget_warnings)
target_link_options(frameget PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
                                     -sEXIT_RUNTIME=1
                                     -sWASM_ASYNC_COMPILATION=0)
