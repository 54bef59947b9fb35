#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veskhost
{

// Windows only: paints a top-level window and the windows inside it (a hosted
// module's editor is one) now, rather than when the screen next refreshes, and
// returns what it shows. Elsewhere ImageMagick's `import` captures the window.
juce::Image captureNativeWindow (void* nativeHandle);

} // namespace veskhost
