#include "catalog/product_descriptor.h"
#include "tools/jalv_host.h"

#include <gtest/gtest.h>

// The LV2 bundle in jalv, the platform's console LV2 host.
namespace
{
using namespace vesktest;

const juce::File lv2Bundle { VESK_TEST_LV2_BUNDLE };
const auto descriptor = vesksuite::describeProduct (VESK_TEST_PRODUCT_ID);

// Every parameter is a control jalv shows and sets: half of them set on its command
// line, the others at its prompt, and its list of controls gives back every value.
TEST (Lv2Jalv, SetsEveryParameterAndReadsItBack)
{
    if (! installed ("jalv") || ! installed ("jackd"))
        GTEST_SKIP() << "jalv or jackd is not installed (make deps installs them)";
    TempDir tmp;
    const JackServer server;

    const auto moved = movedJalvSettings (descriptor);
    const auto run = jalv (server, tmp, lv2Bundle.getParentDirectory(), VESK_TEST_LV2_URI, moved.commandLine, moved.prompt);
    ASSERT_TRUE (run.output.contains ("Sample rate:  48000 Hz")) << run.output;

    const auto values = controlsIn (run.output);
    for (int n = 0; n < descriptor.parameterCount; ++n)
    {
        const auto& spec = descriptor.parameters[n];
        ASSERT_EQ (values.count (spec.id), 1u) << spec.id << "\n" << run.output;
        EXPECT_NEAR (values.at (spec.id), movedValue (spec), 1e-6 * (spec.maximum - spec.minimum)) << spec.id;
    }
    ASSERT_EQ (values.count ("enable"), 1u) << run.output;
    EXPECT_EQ (values.at ("enable"), 1.0);
}
} // namespace
