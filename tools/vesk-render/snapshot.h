#pragma once

#include "vesk-render/render_options.h"

namespace veskhost
{

// Opens the hosted module's editor in a real window, as a host does, and writes a
// picture of it. On Linux it needs an X display (Xvfb will do) and ImageMagick's
// `import`; on Windows it captures the window itself.
int runSnapshot (const RenderOptions& options, const juce::File& defaultBundle);

// Call before JUCE starts: a console program otherwise gets no lenient X error
// handlers, and one stray X error from the embedded editor would end it.
void prepareForWindows();

} // namespace veskhost
