# Helpers shared by every target of the build.

set(HUSHWELL_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wunused -Wnull-dereference -Wdouble-promotion -Wformat=2)

# Warnings for our own sources only, in a target where JUCE's sources compile too.
function(hushwell_enable_warnings_for_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${HUSHWELL_WARNING_FLAGS}")
endfunction()

# A static library of JUCE modules, compiled once with the given configuration. Whoever links it
# sees the same configuration, and JUCE's module headers as system headers (their warnings are not
# ours); the module sources themselves compile here only. The formats built (JucePlugin_Build_*)
# are for JUCE's sources alone: each plug-in wrapper names its own format.
#   hushwell_add_juce_library(<name> MODULES <juce modules...> LIBRARIES <...> DEFINITIONS <...>)
function(hushwell_add_juce_library name)
    cmake_parse_arguments(JUCE_LIB "" "" "MODULES;LIBRARIES;DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${JUCE_LIB_MODULES}
        PUBLIC juce::juce_recommended_config_flags ${JUCE_LIB_LIBRARIES})
    target_compile_definitions(${name} PRIVATE ${JUCE_LIB_DEFINITIONS})
    target_compile_definitions(${name} INTERFACE
        $<FILTER:$<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>,EXCLUDE,^JucePlugin_Build_>)
    target_include_directories(${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
endfunction()

# One layer of our code: the sources of one folder as a static library, compiled with our warnings,
# linking the layers below it. Its headers are seen through a folder of links to that folder's
# headers alone, so a layer includes only its own headers and those of the layers it links.
#   hushwell_add_layer(<name> LINKS <layers below...>)
function(hushwell_add_layer name)
    cmake_parse_arguments(LAYER "" "" "LINKS" ${ARGN})
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)

    set(header_root ${CMAKE_BINARY_DIR}/layer-headers/${name})
    file(REMOVE_RECURSE ${header_root})
    file(MAKE_DIRECTORY ${header_root}/${folder})
    foreach(header IN LISTS headers)
        get_filename_component(header_name ${header} NAME)
        file(CREATE_LINK ${header} ${header_root}/${folder}/${header_name} SYMBOLIC COPY_ON_ERROR)
    endforeach()

    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${header_root})
    target_link_libraries(${name} PUBLIC ${LAYER_LINKS})
    target_compile_options(${name} PRIVATE ${HUSHWELL_WARNING_FLAGS})
    hushwell_build_for_plugin_modules(${name})
endfunction()

# A static library linked into the plug-in modules, which are position independent and export only
# their entry points.
function(hushwell_build_for_plugin_modules target)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# A program, test or benchmark of ours: it links what it uses (a layer, or Hushwell for the
# processor and editors with every layer) and compiles with our warnings.
function(hushwell_link target)
    target_link_libraries(${target} PRIVATE ${ARGN})
    target_compile_options(${target} PRIVATE ${HUSHWELL_WARNING_FLAGS})
endfunction()

# A JUCE library of a test host's own: plug-in hosting, and none of the plug-in's code, so that a
# test loads the built bundle exactly as a DAW does.
#   hushwell_add_host_juce(<name> MODULES <juce modules...> CODECS <image codecs...> DEFINITIONS <...>)
function(hushwell_add_host_juce name)
    cmake_parse_arguments(HOST "" "" "MODULES;CODECS;DEFINITIONS" ${ARGN})
    hushwell_add_juce_library(${name}
        MODULES ${HOST_MODULES}
        LIBRARIES ${HOST_CODECS}
        DEFINITIONS
            ${HOST_DEFINITIONS}
            JUCE_STANDALONE_APPLICATION=1
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_MODAL_LOOPS_PERMITTED=1)
endfunction()
