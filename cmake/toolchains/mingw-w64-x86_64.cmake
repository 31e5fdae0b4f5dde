# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads, for std::thread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HUSHWELL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HUSHWELL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HUSHWELL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${HUSHWELL_MINGW_TRIPLET}-windres)

# The image codecs built by scripts/build-windows-deps.sh live in HUSHWELL_WINDOWS_DEPS.
set(CMAKE_FIND_ROOT_PATH /usr/${HUSHWELL_MINGW_TRIPLET} ${HUSHWELL_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# JUCE's CMake package and its juceaide helper belong to the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Everything static, so the module needs only the DLLs that come with Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Debian keeps JUCE's package under the build machine's multiarch folder, which a cross build does not search.
if(NOT EXISTS "${JUCE_DIR}/JUCEConfig.cmake")
    file(GLOB HUSHWELL_JUCE_DIRS /usr/lib/*/cmake/JUCE-7.0.5)
    if(HUSHWELL_JUCE_DIRS)
        list(GET HUSHWELL_JUCE_DIRS 0 HUSHWELL_JUCE_DIR)
        set(JUCE_DIR ${HUSHWELL_JUCE_DIR} CACHE PATH "JUCE's CMake package" FORCE)
    endif()
endif()
