/*
 * Pins down what a host can see of each product before any audio runs: name, buses, MIDI, tail,
 * programs, parameters and accepted layouts. The first test walks over the ids, builds a processor
 * for each and compares it with the row that describeProduct returns for the same id. Parameter
 * order is part of the check: the catalogue's own come first, then bypass, then the two controller
 * parameters of instruments. The remaining tests look closer at single products and at which
 * channel layouts are accepted.
 */
#include "catalog/factory_presets.h"
#include "plugin/processor.h"

#include <gtest/gtest.h>

using veskplugin::Processor;

namespace
{
using Set = juce::AudioChannelSet;

// Without an input the bus list stays empty, which is different from holding one disabled bus;
// instruments are asked with the empty list.
Processor::BusesLayout layoutOf (Set in, Set out, bool hasInput)
{
    Processor::BusesLayout layout;
    if (hasInput)
        layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

// Every product of the suite, built as a processor: what a host sees of it.
TEST (ProcessorIdentity, EveryProductPresentsItsCatalogueRow)
{
    for (int id = 0; id <= 62; ++id)
    {
        SCOPED_TRACE (id);
        Processor p (id);
        const auto d = vesksuite::describeProduct (id);
        // The ids from 55 up are the instruments; bus count, MIDI, tail and parameter count below
        // all hang on this.
        const bool instrument = id >= 55;

        EXPECT_EQ (p.getName(), juce::String ("Vesk ") + d.name);
        EXPECT_EQ (p.getBusCount (true), instrument ? 0 : 1);
        // An ASSERT, because the next lines dereference output bus 0.
        ASSERT_EQ (p.getBusCount (false), 1);
        EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
        EXPECT_EQ (p.getBus (false, 0)->getLastEnabledLayout(), Set::stereo());
        if (! instrument)
        {
            EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
        }

        EXPECT_EQ (p.acceptsMidi(), instrument);
        EXPECT_FALSE (p.producesMidi());
        // Ids 31 to 40 ring for 30 seconds, instruments for 10 and the rest report none: 35 gives
        // 30, 60 gives 10, 48 gives 0.
        const double tail = (id >= 31 && id <= 40) ? 30.0 : instrument ? 10.0 : 0.0;
        EXPECT_EQ (p.getTailLengthSeconds(), tail);
        // "Default", then the factory bank (ids 0 and 1 have none).
        EXPECT_EQ (p.getProgramName (0), "Default");
        EXPECT_EQ (p.getNumPrograms(), 1 + (int) vesksuite::factoryPresets (id).size());

        // Instruments add the pitch wheel and sustain pedal that VST3 hosts map
        // controllers to, after bypass and not offered for automation.
        const auto& params = p.getParameters();
        // An ASSERT, since the code below indexes by position. An instrument with 20 catalogue
        // parameters must have 23 in all.
        ASSERT_EQ (params.size(), d.parameterCount + 1 + (instrument ? 2 : 0));
        for (int n = 0; n < d.parameterCount; ++n)
        {
            const auto& spec = d.parameters[n];
            auto* f = dynamic_cast<juce::AudioParameterFloat*> (params[n]);
            ASSERT_NE (f, nullptr);
            EXPECT_EQ (f->getParameterID(), spec.id);
            EXPECT_EQ (f->getName (100), spec.name);
            // The label stays empty because the value's text already carries the unit; a host that
            // appends the label would show it twice.
            EXPECT_EQ (f->getLabel(), "");
            EXPECT_EQ (f->range.start, spec.minimum);
            EXPECT_EQ (f->range.end, spec.maximum);
            // Ranges narrower than 1 step more finely (ParameterSteps).
            if (spec.maximum - spec.minimum >= 1.0f)
                EXPECT_EQ (f->range.interval, 0.001f) << spec.id;
            else
                EXPECT_LE (f->range.interval, 0.001f * (spec.maximum - spec.minimum)) << spec.id;
            EXPECT_FALSE (f->range.symmetricSkew);
            const juce::String unit (spec.unit);
            // A skew below 1 gives the low end more of the travel: at 0.45 the middle of a 0 to
            // 1000 range lies near 214.
            EXPECT_EQ (f->range.skew, (unit == "Hz" || unit == "ms") ? 0.45f : 1.0f) << spec.id;
            // The default is stored as 0 to 1 and must convert back exactly. The cast is needed
            // because AudioParameterFloat makes its override private.
            EXPECT_EQ (f->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (f)->getDefaultValue()),
                       spec.defaultValue) << spec.id;
        }
        // Begins just past bypass, so for effects the loop has nothing to visit.
        for (int n = d.parameterCount + 1; n < params.size(); ++n)
            EXPECT_FALSE (params[n]->isAutomatable());
        auto* bypass = dynamic_cast<juce::AudioParameterBool*> (params[d.parameterCount]);
        ASSERT_NE (bypass, nullptr);
        EXPECT_EQ (bypass->getParameterID(), "bypass");
        EXPECT_EQ (bypass->getName (100), "Bypass");
        EXPECT_FALSE (bypass->get());
        // The host must be given the very object in the list, not a second parameter of the same
        // name.
        EXPECT_EQ (p.getBypassParameter(), bypass);
    }
}

TEST (ProcessorIdentity, ProductFortyEightIsHertzDriftWithASkewedShift)
{
    Processor p (48);
    EXPECT_EQ (p.getName(), "Vesk Hertz Drift");
    auto* shift = dynamic_cast<juce::AudioParameterFloat*> (p.parameterTree.getParameter ("shift"));
    ASSERT_NE (shift, nullptr);
    EXPECT_EQ (shift->range.skew, 0.45f);
    EXPECT_FALSE (shift->range.symmetricSkew);
    // Ids 0 and 1 have nothing but bypass.
    EXPECT_EQ (Processor (0).getParameters().size(), 1);
    EXPECT_EQ (Processor (1).getParameters().size(), 1);
}

TEST (ProcessorIdentity, EffectsNeedMatchingMonoOrStereoInstrumentsAnyMonoOrStereoOutput)
{
    struct Case { Set in, out; bool effect, instrument; };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true, true },
        { Set::stereo(), Set::stereo(), true, true },
        { Set::mono(), Set::stereo(), false, true },
        { Set::stereo(), Set::mono(), false, true },
        { Set::stereo(), Set::quadraphonic(), false, false },
        { Set::create5point1(), Set::create5point1(), false, false },
        { Set::disabled(), Set::stereo(), false, true },
    };
    Processor effect (48), instrument (57);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        EXPECT_EQ (effect.checkBusesLayoutSupported (layoutOf (c.in, c.out, true)), c.effect);
        // The instrument is asked without an input bus, so the row's input has no bearing on this
        // result; only the output decides.
        EXPECT_EQ (instrument.checkBusesLayoutSupported (layoutOf (c.in, c.out, false)), c.instrument);
    }
    // An effect with its output switched off is refused even though its input is valid.
    EXPECT_FALSE (effect.checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::disabled(), true)));
}
