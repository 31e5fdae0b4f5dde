# Linux binaries fit for release, set by link flags alone (compiled objects stay the same):
# - the C++ runtime linked in, so that a host built with another libstdc++ cannot clash with ours
#   (with core/LinuxRuntimeCompat.c, so that it needs no newer glibc than our own code does);
# - the plug-in modules export only their formats' entry points (cmake/exports-*.map), so neither
#   our classes, the embedded data nor the linked-in runtime can clash with the host's symbols.

add_library(hushwell_runtime_compat OBJECT ${CMAKE_SOURCE_DIR}/core/LinuxRuntimeCompat.c)
target_compile_options(hushwell_runtime_compat PRIVATE -Wall -Wextra)
set_target_properties(hushwell_runtime_compat PROPERTIES POSITION_INDEPENDENT_CODE ON)

function(hushwell_link_runtime_statically target)
    # Also bound at load time with a read-only relocation table, as Debian's hardened binaries are.
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc "LINKER:-z,relro" "LINKER:-z,now")
    target_link_libraries(${target} PRIVATE hushwell_runtime_compat)
endfunction()

function(hushwell_export_only target map_file)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${map_file}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map_file})
endfunction()

foreach(target Hushwell_VST3 Hushwell_LV2 Hushwell_Standalone)
    hushwell_link_runtime_statically(${target})
endforeach()
hushwell_export_only(Hushwell_VST3 ${CMAKE_SOURCE_DIR}/cmake/exports-vst3.map)
hushwell_export_only(Hushwell_LV2 ${CMAKE_SOURCE_DIR}/cmake/exports-lv2.map)
