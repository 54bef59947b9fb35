#include "plugin/processor.h"
#include "vesk-render/parameter_settings.h"

#include <gtest/gtest.h>

using veskhost::HostedProduct;

namespace
{
// A product hosted in-process, its parameters paired with their catalogue entries
// as vesk-render pairs a bundle's.
struct InProcessProduct
{
    explicit InProcessProduct (int id) : processor (id)
    {
        product.productId = id;
        product.descriptor = processor.descriptor;
        for (int n = 0; n < processor.descriptor.parameterCount; ++n)
        {
            const auto& spec = processor.descriptor.parameters[n];
            veskhost::HostedParameter hosted;
            hosted.id = spec.id;
            hosted.parameter = processor.parameterTree.getParameter (spec.id);
            hosted.inCatalogue = true;
            hosted.spec = spec;
            product.parameters.push_back (hosted);
        }
    }

    // Runs `--set id=text` as the command line gives it; the error, empty when it took.
    juce::String set (const char* id, const juce::String& text)
    {
        juce::String error;
        const auto options = veskhost::parseArguments ({ "--set", juce::String (id) + "=" + text, "out.wav" }, error);
        if (! options)
            return error;
        veskhost::applySettings (*options, product, error);
        return error;
    }

    float held (const char* id) const
    {
        auto* parameter = processor.parameterTree.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    veskplugin::Processor processor;
    HostedProduct product;
};
} // namespace

// Every end of every parameter of every product, written as the tool documents it
// ("0.1 to 10 ms"), is taken by --set and held exactly; a value a hundredth of the
// range beyond it is refused with the range.
TEST (ParameterSettings, EveryDocumentedEndOfEveryProductIsAccepted)
{
    for (int id = 2; id <= 62; ++id)
    {
        InProcessProduct hosted (id);
        for (int n = 0; n < hosted.processor.descriptor.parameterCount; ++n)
        {
            const auto& spec = hosted.processor.descriptor.parameters[n];
            const float margin = 0.01f * (spec.maximum - spec.minimum);
            for (const float end : { spec.minimum, spec.maximum })
            {
                EXPECT_EQ (hosted.set (spec.id, juce::String (end)), "") << id << " " << spec.id << "=" << end;
                EXPECT_EQ (hosted.held (spec.id), end) << id << " " << spec.id;
            }
            EXPECT_TRUE (hosted.set (spec.id, juce::String (spec.minimum - margin)).contains ("is out of range"))
                << id << " " << spec.id;
            EXPECT_TRUE (hosted.set (spec.id, juce::String (spec.maximum + margin)).contains ("is out of range"))
                << id << " " << spec.id;
        }
    }
}

TEST (ParameterSettings, UnknownIdsAndValuesBeyondTheRangeAreRefused)
{
    InProcessProduct hosted (9);
    EXPECT_TRUE (hosted.set ("nosuch", "1").startsWith ("unknown parameter id 'nosuch'"));
    EXPECT_EQ (hosted.set ("lookahead", "0.1"), "");
    EXPECT_EQ (hosted.held ("lookahead"), 0.1f);
    EXPECT_EQ (hosted.set ("lookahead", "0.09"), "value 0.09 for 'lookahead' is out of range (0.1 to 10 ms)");
}
