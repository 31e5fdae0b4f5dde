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
