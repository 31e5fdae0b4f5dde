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

set(manifest_file "${BUNDLE}/manifest.ttl")
file(READ "${manifest_file}" manifest)
if(NOT manifest MATCHES "ui:noUserResize")
    if(NOT manifest MATCHES "\ta ui:X11UI ;\n")
        message(FATAL_ERROR "Lv2UiTurtle: no X11 UI in ${manifest_file}; has JUCE's Turtle changed?")
    endif()
    string(REPLACE "\ta ui:X11UI ;\n" "\ta ui:X11UI ;\n\tlv2:optionalFeature ui:noUserResize ;\n"
        manifest "${manifest}")
    file(WRITE "${manifest_file}" "${manifest}")
endif()

set(ui_file "${BUNDLE}/ui.ttl")
file(READ "${ui_file}" ui)
if(NOT ui MATCHES "lv2:optionalFeature\n\t\tui:noUserResize")
    if(NOT ui MATCHES "\tlv2:optionalFeature\n\t\tui:resize ,\n")
        message(FATAL_ERROR "Lv2UiTurtle: ui:resize is not an optional feature in ${ui_file}; has JUCE's Turtle changed?")
    endif()
    string(REPLACE "\tlv2:optionalFeature\n\t\tui:resize ,\n" "\tlv2:optionalFeature\n\t\tui:noUserResize ,\n\t\tui:resize ,\n"
        ui "${ui}")
    file(WRITE "${ui_file}" "${ui}")
endif()
