/*
 * Assembles the panel window on top of the editor shell. The shell base is built first, so the
 * front receives a ready shell along with the processor and the loaded skin data. The constructor
 * body then adds windows and controls, taking parameter ids from the shared table so that they
 * cannot drift from the processor's.
 */
#include "plugins/Hushwell/Editor.h"

#include "gui/I18n.h"
#include "gui/zirivirez/Resources.h"
#include "plugins/Hushwell/EditorTheme.h"
#include "plugins/Hushwell/Parameters.h"
#include "plugins/Hushwell/Processor.h"
#include "plugins/Hushwell/resources/SkinResources.h"

namespace tamo::plugins::hushwell
{
Editor::Editor (Processor& processorToUse)
    : gui::EditorShell (processorToUse, makeTheme(), 560, 480)
    , front (*this, processorToUse, gui::zirivirez::loadData (skinResources()))
{
    // Creation order is the z-order in the body: windows below, knobs above them.
    front.addGainReductionWindow ("gr", processorToUse.gainReductionDb);
    // The meters are handed over by address and belong to the processor.
    front.addLevelMetersWindow ("meters", &processorToUse.inputMeter, &processorToUse.outputMeter);
    namespace tooltip = gui::i18n::tooltip;
    front.addKnob (parameters::freq.id, parameters::freq.id, tooltip::frequency).setTitleKey ("frequency");
    front.addKnob (parameters::threshold.id, parameters::threshold.id, tooltip::threshold).setTitleKey ("threshold");
    front.addKnob (parameters::range.id, parameters::range.id, tooltip::range).setTitleKey ("range");
    front.addFooterToggle (parameters::listen.id, tooltip::listen);
}

Editor::~Editor() = default;
} // namespace tamo::plugins::hushwell
