/*
 * Brings a loaded module to the point a run starts from. applyStartingPoint chains the steps:
 * stored state, parameter lookup, impulse response, program, then single values, each laid over
 * the one before. Every step writes its reason into the same error string, and the product is
 * returned on failure too, so callers must pass an empty string and test it afterwards. What was
 * applied before a failure stays applied.
 */
#include "vesk-render/parameter_settings.h"

#include "vesk-render/impulse_import.h"

namespace veskhost
{

namespace
{
juce::String formatRange (const vesksuite::ParameterSpec& spec)
{
    return juce::String (spec.minimum) + " to " + juce::String (spec.maximum)
           + (juce::String (spec.unit).isEmpty() ? juce::String() : " " + juce::String (spec.unit));
}

// For a plug-in outside the catalogue these are its numeric ids, since identifyProduct has no
// names to give them.
juce::String knownIds (const HostedProduct& product)
{
    juce::StringArray ids;
    for (const auto& p : product.parameters)
        ids.add (p.id);
    return ids.joinIntoString (", ");
}
} // namespace

bool applyProgram (const RenderOptions& options, juce::AudioPluginInstance& instance, juce::String& error)
{
    if (options.program.isEmpty())
        return true;
    juce::StringArray names;
    for (int n = 0; n < instance.getNumPrograms(); ++n)
        names.add (instance.getProgramName (n));
    // The match is exact, including case; if two programs share a name, the first one is taken.
    const int index = names.indexOf (options.program);
    if (index < 0)
    {
        error = "unknown program '" + options.program + "' (this plug-in has: " + names.joinIntoString (", ") + ")";
        return false;
    }
    instance.setCurrentProgram (index);
    // Needs the message thread. The 20 ms let messages posted by the program change be handled
    // before applySettings writes its values, which might otherwise be overwritten.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return true;
}

bool applySettings (const RenderOptions& options, const HostedProduct& product, juce::String& error)
{
    // Runs in command-line order, so for a repeated id the last value stands.
    for (const auto& [id, value] : options.settings)
    {
        const auto* p = product.find (id);
        if (p == nullptr)
        {
            error = "unknown parameter id '" + id + "' (this plug-in has: " + knownIds (product) + ")";
            return false;
        }
        // Handled apart because bypass has no catalogue range to check against; 0 and 1 are
        // already normalised values and go in without text conversion.
        if (id == "bypass")
        {
            if (value != 0.0 && value != 1.0)
            {
                error = "value " + juce::String (value) + " for 'bypass' must be 0 or 1";
                return false;
            }
            p->parameter->setValueNotifyingHost ((float) value);
            continue;
        }
        // Compared as the parameter holds it: a documented end such as 0.1 is held
        // as the float nearest to it, which lies above the double 0.1.
        const auto held = (float) value;
        if (p->inCatalogue && (held < p->spec.minimum || held > p->spec.maximum))
        {
            error = "value " + juce::String (value) + " for '" + id + "' is out of range (" + formatRange (p->spec) + ")";
            return false;
        }
        // The plug-in converts the plain value itself, so its own range and skew apply.
        p->parameter->setValueNotifyingHost (p->parameter->getValueForText (juce::String (value, 6)));
    }

    // Comes after the loop, so --bypass wins over --set bypass=0.
    if (options.bypass)
    {
        auto* p = product.find ("bypass");
        auto* parameter = p != nullptr ? p->parameter : nullptr;
        if (parameter == nullptr)
        {
            error = "this plug-in has no bypass parameter";
            return false;
        }
        parameter->setValueNotifyingHost (1.0f);
    }
    return true;
}

HostedProduct applyStartingPoint (juce::AudioPluginInstance& instance, const RenderOptions& options,
                                  const juce::MemoryBlock& stateIn, double rate, juce::String& error)
{
    // An empty block means there is no stored state, and the module keeps what it loaded with.
    if (stateIn.getSize() > 0)
        instance.setStateInformation (stateIn.getData(), (int) stateIn.getSize());
    // The product holds raw pointers to the instance's parameters, so it must not be used after
    // the instance is gone.
    auto product = identifyProduct (instance);
    if (options.impulseResponse != juce::File() && ! importImpulseResponse (instance, product, options.impulseResponse, rate, error))
        return product;
    if (applyProgram (options, instance, error))
        applySettings (options, product, error);
    return product;
}

} // namespace veskhost
