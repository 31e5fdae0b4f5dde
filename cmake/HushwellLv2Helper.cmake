# JUCE writes the LV2 Turtle after linking by running its helper program, which creates the
# processor and its editor. Those write settings, a log and desktop caches into the home folder,
# so the build runs the helper with a home and XDG folders of its own inside the build folder.
#
# JUCE builds its helper only when no target named juce_lv2_helper exists; this provides that
# target as a wrapper script around the same helper program, built here from JUCE's source.

add_executable(hushwell_lv2_helper ${JUCE_MODULES_DIR}/juce_audio_plugin_client/LV2/juce_LV2TurtleDumpProgram.cpp)
target_compile_features(hushwell_lv2_helper PRIVATE cxx_std_17)
find_package(Threads REQUIRED)
target_link_libraries(hushwell_lv2_helper PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)

set(HUSHWELL_BUILD_HOME ${CMAKE_BINARY_DIR}/build-helper-home)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/lv2-helper-private-home.sh
     CONTENT "#!/bin/sh
# Runs JUCE's LV2 Turtle helper with a private home (written by cmake/HushwellLv2Helper.cmake).
home='${HUSHWELL_BUILD_HOME}'
mkdir -p \"$home\" && mkdir -p -m 700 \"$home/run\" || exit 1
exec env -u APPDATA HOME=\"$home\" XDG_CONFIG_HOME=\"$home/.config\" XDG_CACHE_HOME=\"$home/.cache\" \\
    XDG_DATA_HOME=\"$home/.local/share\" XDG_STATE_HOME=\"$home/.local/state\" XDG_RUNTIME_DIR=\"$home/run\" \\
    '$<TARGET_FILE:hushwell_lv2_helper>' \"$@\"
"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

add_executable(juce_lv2_helper IMPORTED)
set_target_properties(juce_lv2_helper PROPERTIES IMPORTED_LOCATION ${CMAKE_BINARY_DIR}/lv2-helper-private-home.sh)
