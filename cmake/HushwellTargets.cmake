# Helpers shared by every target of the build.

set(HUSHWELL_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wunused -Wnull-dereference -Wdouble-promotion -Wformat=2)

# Warnings for our own sources only: JUCE's module sources compile in the same library.
function(hushwell_enable_warnings_for_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${HUSHWELL_WARNING_FLAGS}")
endfunction()

# A program or test that links the shared-code library: it sees our headers, JUCE's module
# headers as system headers (their warnings are not ours) and the same JUCE configuration.
function(hushwell_link_shared_code target)
    target_link_libraries(${target} PRIVATE Hushwell)
    target_include_directories(${target} SYSTEM PRIVATE ${JUCE_MODULES_DIR})
    target_compile_definitions(${target} PRIVATE
        $<FILTER:$<TARGET_GENEX_EVAL:Hushwell,$<TARGET_PROPERTY:Hushwell,COMPILE_DEFINITIONS>>,EXCLUDE,JUCE_SHARED_CODE>)
    target_compile_options(${target} PRIVATE ${HUSHWELL_WARNING_FLAGS})
endfunction()

# A JUCE library of a test host's own: plug-in hosting, and none of the plug-in's code, so that a
# test loads the built bundle exactly as a DAW does.
#   hushwell_add_host_juce(<name> MODULES <juce modules...> CODECS <image codecs...> DEFINITIONS <...>)
function(hushwell_add_host_juce name)
    cmake_parse_arguments(HOST "" "" "MODULES;CODECS;DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${HOST_MODULES}
        PUBLIC juce::juce_recommended_config_flags ${HOST_CODECS})
    target_compile_definitions(${name} PUBLIC
        ${HOST_DEFINITIONS}
        JUCE_STANDALONE_APPLICATION=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_MODAL_LOOPS_PERMITTED=1)
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
endfunction()
