#include "catalog/product_descriptor.h"
#include "vesk-render/hosted_product.h"
#include "vesk-render/plugin_host.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace
{
const juce::File bundle { VESK_TEST_BUNDLE };

juce::File sharedObject()
{
    return bundle.getChildFile ("Contents").getChildFile ("x86_64-linux")
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}
} // namespace

// The name CMake gives the bundle and the name the catalogue gives the product are
// written in different places; the module as a host sees it must agree with both.
TEST (Bundle, ReportsTheCatalogueNameVendorAndVersion)
{
    juce::String error;
    auto instance = veskhost::loadBundle (bundle, 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    const auto expected = juce::String ("Vesk ") + vesksuite::describeProduct (VESK_TEST_PRODUCT_ID).name;
    EXPECT_EQ (instance->getName(), expected);
    const auto description = instance->getPluginDescription();
    EXPECT_EQ (description.manufacturerName, "Vesk Audio");
    EXPECT_EQ (description.version, "0.4.0");
    EXPECT_EQ (description.isInstrument, VESK_TEST_PRODUCT_ID >= 55);
    EXPECT_TRUE (description.category.startsWith (VESK_TEST_PRODUCT_ID >= 55 ? "Instrument" : "Fx"));

    // Every catalogue parameter and bypass is reachable by its own id across the boundary.
    const auto product = veskhost::identifyProduct (*instance);
    EXPECT_EQ (product.productId == 1 ? 0 : product.productId, VESK_TEST_PRODUCT_ID == 1 ? 0 : VESK_TEST_PRODUCT_ID);
    for (int n = 0; n < product.descriptor.parameterCount; ++n)
        EXPECT_NE (product.find (product.descriptor.parameters[n].id), nullptr) << product.descriptor.parameters[n].id;
    EXPECT_NE (product.find ("bypass"), nullptr);
}

TEST (Bundle, LoadsAndUnloadsRepeatedlyInOneProcess)
{
    for (int round = 0; round < 5; ++round)
    {
        juce::String error;
        auto instance = veskhost::loadBundle (bundle, 44100.0, 64, error);
        ASSERT_NE (instance, nullptr) << error;
        instance->prepareToPlay (44100.0, 64);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
        instance->releaseResources();
    }
}

#if JUCE_LINUX
// A module that cannot leave memory after dlclose leaks into every later load; hosts
// and validators load and unload modules many times.
TEST (Bundle, SharedObjectReallyUnloadsAndExportsOnlyTheEntryPoints)
{
    const auto path = sharedObject().getFullPathName();
    ASSERT_TRUE (sharedObject().existsAsFile()) << path;
    // Run alone (as CTest runs it) the module is not resident yet; after another test
    // loaded it through JUCE's module cache, unloading cannot be observed here.
    if (void* earlier = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_NOLOAD))
    {
        dlclose (earlier);
        GTEST_SKIP() << "module already loaded in this process";
    }
    for (int round = 0; round < 3; ++round)
    {
        void* handle = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << dlerror();
        EXPECT_NE (dlsym (handle, "GetPluginFactory"), nullptr);
        EXPECT_NE (dlsym (handle, "ModuleEntry"), nullptr);
        EXPECT_NE (dlsym (handle, "ModuleExit"), nullptr);
        EXPECT_EQ (dlsym (handle, "createPluginFilter"), nullptr);
        EXPECT_EQ (dlclose (handle), 0);
        EXPECT_EQ (dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still resident after dlclose";
    }

    juce::ChildProcess nm;
    ASSERT_TRUE (nm.start (juce::StringArray { "nm", "-D", "--defined-only", path }));
    juce::StringArray exported;
    for (const auto& line : juce::StringArray::fromLines (nm.readAllProcessOutput()))
        if (line.trim().isNotEmpty())
            exported.add (line.fromLastOccurrenceOf (" ", false, false));
    exported.sort (false);
    EXPECT_EQ (exported.joinIntoString (" "), "GetPluginFactory ModuleEntry ModuleExit");
}
#endif
