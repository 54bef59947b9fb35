#pragma once

#include "vesk-render/hosted_product.h"
#include "vesk-render/render_options.h"

namespace veskhost
{

// Applies --set and --bypass to the hosted product's parameters; on the first bad
// id or value stops and puts the reason in error.
bool applySettings (const RenderOptions& options, const HostedProduct& product, juce::String& error);

// Picks the program --program names (before --set applies); a name the plug-in
// does not offer stops with the list of those it does.
bool applyProgram (const RenderOptions& options, juce::AudioPluginInstance& instance, juce::String& error);

// What a render and a snapshot start from, in the order a host restores a session:
// the stored state, then --ir, --program and --set on top of it. Gives the product
// as the host sees it; on the first failure stops and puts the reason in error.
HostedProduct applyStartingPoint (juce::AudioPluginInstance& instance, const RenderOptions& options,
                                  const juce::MemoryBlock& stateIn, double rate, juce::String& error);

} // namespace veskhost
