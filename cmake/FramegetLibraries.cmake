# cmake/FramegetLibraries.cmake — the libraries every build of frameget is made of, native and
# WebAssembly alike: the warnings, the utilities, the emulated PC and the program. Each build
# adds what is its own (the native build's threads and libraries, the host) around them.

add_library(frameget_warnings INTERFACE)
target_compile_options(frameget_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                                                   -Wnon-virtual-dtor -Wimplicit-fallthrough
                                                   -Wno-missing-field-initializers)

# The utilities under everything: escaped text, whole-file writes, the stop request.
file(GLOB UTIL_SOURCES CONFIGURE_DEPENDS util/*.cpp)
add_library(frameget_util STATIC ${UTIL_SOURCES})
target_include_directories(frameget_util PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(frameget_util PRIVATE frameget_warnings)

# The emulated PC: platform operations, the machine and the devices.
file(GLOB PLATFORM_SOURCES CONFIGURE_DEPENDS platform/*.cpp platform/machine/*.cpp platform/devices/*.cpp)
add_library(frameget_platform STATIC ${PLATFORM_SOURCES})
target_include_directories(frameget_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(frameget_platform PUBLIC frameget_util PRIVATE frameget_warnings)

# The program itself.
file(GLOB PROGRAM_SOURCES CONFIGURE_DEPENDS app/*.cpp capture/*.cpp pictures/*.cpp gfx/*.cpp support/*.cpp)
add_library(frameget_program STATIC ${PROGRAM_SOURCES})
target_include_directories(frameget_program PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(frameget_program PUBLIC frameget_platform PRIVATE frameget_warnings)
