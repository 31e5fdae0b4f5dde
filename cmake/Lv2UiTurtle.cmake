# Declares in the LV2 bundle that the editor's window sizes itself (run after JUCE's own manifest
# step): cmake -DBUNDLE=<Hushwell.lv2> -P Lv2UiTurtle.cmake
# The editor picks its size from its settings menu and its corner and asks the host through
# ui:resize. A host whose window the user can resize keeps that window's size when the editor asks
# for a smaller one (jalv's GTK 3 window, Ardour's), so the window never shrank there; told
# ui:noUserResize, those hosts size their window to what the editor asks. It goes into the
# manifest too, where hosts find it: lilv reads a UI's own file (ui.ttl) only when it loads the UI.

if(NOT IS_DIRECTORY "${BUNDLE}")
    message(FATAL_ERROR "Lv2UiTurtle: no bundle at '${BUNDLE}'")
endif()

# Replaces `anchor` by `replacement` in one of the bundle's files, unless `marker` is there already
# (the step runs again on every build of the bundle); a file without the anchor stops the build.
function(replace_once file_name marker anchor replacement what)
    set(path "${BUNDLE}/${file_name}")
    file(READ "${path}" text)
    if(text MATCHES "${marker}")
        return()
    endif()
    if(NOT text MATCHES "${anchor}")
        message(FATAL_ERROR "Lv2UiTurtle: ${what} in ${path}; has JUCE's Turtle changed?")
    endif()
    string(REPLACE "${anchor}" "${replacement}" text "${text}")
    file(WRITE "${path}" "${text}")
endfunction()

replace_once(manifest.ttl "ui:noUserResize" "\ta ui:X11UI ;\n"
    "\ta ui:X11UI ;\n\tlv2:optionalFeature ui:noUserResize ;\n" "no X11 UI")
replace_once(ui.ttl "lv2:optionalFeature\n\t\tui:noUserResize" "\tlv2:optionalFeature\n\t\tui:resize ,\n"
    "\tlv2:optionalFeature\n\t\tui:noUserResize ,\n\t\tui:resize ,\n" "ui:resize is not an optional feature")
