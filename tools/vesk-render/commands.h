#pragma once

#include "vesk-render/render_options.h"

namespace veskhost
{

// Each command returns the process exit code; messages go to stdout and stderr.
int runInfo (const RenderOptions& options, const juce::File& defaultBundle);
int runRender (const RenderOptions& options, const juce::File& defaultBundle);

} // namespace veskhost
