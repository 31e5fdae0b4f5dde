#include "plugins/Hushwell/Editor.h"

#include "gui/zirivirez/Resources.h"
#include "plugins/Hushwell/EditorTheme.h"
#include "plugins/Hushwell/Processor.h"

namespace tamo::plugins::hushwell
{
Editor::Editor (Processor& processorToUse)
    : gui::EditorShell (processorToUse, makeTheme(), 560, 480)
    , front (*this, processorToUse, gui::zirivirez::loadData())
{
    // Creation order is the z-order in the body: windows below, knobs above them.
    front.addGainReductionWindow ("gr", processorToUse.gainReductionDb);
    front.addLevelMetersWindow ("meters", &processorToUse.inputMeter, &processorToUse.outputMeter);
    front.addKnob ("freq", "freq", "Frequency: Split-Frequenz 2-12 kHz").setTitleKey ("frequency");
    front.addKnob ("threshold", "threshold", "Threshold: ab hier wird das Hoehen-Band abgesenkt (-60 bis 0 dB)")
        .setTitleKey ("threshold");
    front.addKnob ("range", "range", "Range: maximale Absenkung 0-24 dB").setTitleKey ("range");
    front.addFooterToggle ("listen", "Listen: nur das bearbeitete Hoehen-Band abhoeren");
}

Editor::~Editor() = default;
} // namespace tamo::plugins::hushwell
