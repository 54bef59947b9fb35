#include "catalog/product_descriptor.h"
#include "tools/ardour_session.h"

#include <gtest/gtest.h>

// The build's product in Ardour, in both formats at once: a session is made, saved,
// opened again and exported as a user would, headless.
namespace
{
using namespace vesktest;

// An effect only: the session's bus starts from a test tone.
#if VESK_TEST_PRODUCT_ID < 55
TEST (Lv2Ardour, ASessionWithBothBundlesKeepsItsValuesAndItsSound)
{
    if (! ardourInstalled())
        GTEST_SKIP() << "Ardour is not installed (make deps installs it)";
    // Ardour is not built with the sanitizers, and loads its plug-ins its own way: it
    // meets the bundles of the normal build.
    if (juce::String (VESK_TEST_TOOL_PRELOAD).isNotEmpty())
        GTEST_SKIP() << "not under the sanitizers";
    const juce::File lv2Bundle { VESK_TEST_LV2_BUNDLE };
    const juce::File vst3Bundle { VESK_TEST_BUNDLE };
    const auto descriptor = vesksuite::describeProduct (VESK_TEST_PRODUCT_ID);
    auto lv2Values = movedValuesFor (descriptor, false);
    auto vst3Values = movedValuesFor (descriptor, true);
#if VESK_TEST_PRODUCT_ID == 48
    // The shifter's carrier runs on while Ardour rolls silence before an export; with
    // every offset at 0 Hz it stands still, so the sound depends on the tone alone.
    // The blend, output and mix stay moved, the shift (100 Hz by default) moves to 0.
    for (int n : { 0, 1, 3 })
    {
        lv2Values[(size_t) n].second = 0.0f;
        vst3Values[(size_t) n].second = veskplugin::rangeFor (descriptor.parameters[n]).convertTo0to1 (0.0f);
    }
#endif
    checkArdourSession ({ lv2Bundle.getParentDirectory(), lv2Bundle, descriptor, lv2Values }, VESK_TEST_LV2_URI,
                        { vst3Bundle.getParentDirectory(), vst3Bundle, descriptor, vst3Values });
}
#endif
} // namespace
