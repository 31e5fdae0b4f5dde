# The 64-bit Windows build (cross-compiled with cmake/toolchains/mingw-w64-x86_64.cmake): the VST3
# alone, JUCE's image loaders on the static libpng/libjpeg from scripts/build-windows-deps.sh, and
# the module's version resource.

if(NOT HUSHWELL_WINDOWS_DEPS OR NOT EXISTS "${HUSHWELL_WINDOWS_DEPS}/lib/libpng.a")
    message(FATAL_ERROR "HUSHWELL_WINDOWS_DEPS must name the folder that scripts/build-windows-deps.sh "
                        "filled (use `make windows`).")
endif()

find_library(HUSHWELL_WIN_PNG png PATHS "${HUSHWELL_WINDOWS_DEPS}/lib" NO_DEFAULT_PATH REQUIRED)
find_library(HUSHWELL_WIN_JPEG jpeg PATHS "${HUSHWELL_WINDOWS_DEPS}/lib" NO_DEFAULT_PATH REQUIRED)
set(ZLIB_USE_STATIC_LIBS ON) # no zlib1.dll beside the module
find_package(ZLIB REQUIRED)

# Debian's juce_graphics includes <png.h> and <jpeglib.h> and links neither.
add_library(hushwell_image_codecs INTERFACE)
target_include_directories(hushwell_image_codecs SYSTEM INTERFACE "${HUSHWELL_WINDOWS_DEPS}/include")
target_link_libraries(hushwell_image_codecs INTERFACE ${HUSHWELL_WIN_PNG} ${HUSHWELL_WIN_JPEG} ZLIB::ZLIB)

target_link_libraries(hushwell_juce PUBLIC hushwell_image_codecs)
# The system codecs of the Linux build (FLAC, Ogg Vorbis) serve the renderer only.
target_compile_definitions(hushwell_juce PUBLIC JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
# The watchdog's symbol look-up and minidumps, the shell's folders, the thread snapshot.
target_link_libraries(hushwell_core PUBLIC dbghelp shell32)

# Product name and version shown in the modules' file properties (the CLAP's in plugins/Hushwell/clap).
set(HUSHWELL_MODULE_FILE Hushwell.vst3)
configure_file(${CMAKE_SOURCE_DIR}/plugins/Hushwell/VersionInfo.rc.in
               ${CMAKE_CURRENT_BINARY_DIR}/HushwellVersionInfo.rc @ONLY)
target_sources(Hushwell_VST3 PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/HushwellVersionInfo.rc)
# No link time in the module's header, so that linking the same objects again gives the same file.
target_link_options(Hushwell_VST3 PRIVATE "LINKER:--no-insert-timestamp")

# JUCE's graphics module announces with #warning that it draws text through GDI under MinGW.
# Source properties belong to a directory, so each directory that compiles JUCE calls this.
function(hushwell_quiet_juce_gdi_notice)
    set_property(SOURCE ${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp APPEND PROPERTY COMPILE_OPTIONS -Wno-cpp)
endfunction()
hushwell_quiet_juce_gdi_notice()
