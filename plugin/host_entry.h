#pragma once

// The one routine that each product module compiles for itself. It is kept free of
// the JUCE headers on purpose: the suite compiles it 61 times.
namespace juce
{
class AudioProcessor;
}

namespace veskplugin
{
// A new processor for a product id, owned by the caller: the plug-in client's entry point.
juce::AudioProcessor* newProcessorForHost (int productId);
} // namespace veskplugin
