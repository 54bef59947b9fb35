/*
 * Turns a product id into a ready object: createEngine wraps the engine class of the product's
 * family in a Model, so that differing engine classes are handed back through the one Engine
 * interface, while createProcessor builds a Processor for the same id. newProcessorForHost does
 * the latter for a plug-in client that takes a raw pointer. The assertions compare whole sets of
 * operation flags at compile time, so an engine that gains an operation fails the build just as
 * one that loses it does, and its assertion must change with it.
 */
#include "plugin/host_entry.h"
#include "plugin/processor.h"

#include "engines/colour/colour_engine.h"
#include "engines/dynamics/dynamics_engine.h"
#include "engines/instrument/instrument_engine.h"
#include "engines/time/time_engine.h"

namespace veskplugin
{

// Each engine class offers exactly the operations the engine interface gives it; a
// misnamed or mistyped one fails the build here instead of answering zero at run time.
static_assert (offeredOperations<vesksuite::DynamicsEngine>() == (offersBandValue | offersLatency | offersGainReduction
                                                                  | offersRestartModulators),
               "the Dynamics engine offers band meters, latency, gain reduction and a modulator restart, nothing else");
static_assert (offeredOperations<vesksuite::ColourEngine>() == (offersLatency | offersImpulseResponse
                                                                | offersRestartModulators),
               "the Colour engine offers latency, the cabinet impulse response and a modulator restart, nothing else");
static_assert (offeredOperations<vesksuite::TimeEngine>() == (offersLatency | offersRestartModulators),
               "the Time engine offers latency and a modulator restart, nothing else");
static_assert (offeredOperations<vesksuite::InstrumentEngine>()
                   == (offersLatency | offersNoteOn | offersNoteOff | offersReset | offersAllNotesOff | offersAllSoundOff
                       | offersPitchBend | offersRestartModulators),
               "the Instrument engine offers its (zero) latency and the note operations, nothing else");

// The catalogue's own dispatch picks the engine, so it always matches the descriptor.
std::unique_ptr<Engine> createEngine (int productId)
{
    using vesksuite::EngineFamily;
    switch (vesksuite::engineFamilyOf (productId))
    {
        case EngineFamily::dynamics: return std::make_unique<Model<vesksuite::DynamicsEngine>> (productId);
        case EngineFamily::colour: return std::make_unique<Model<vesksuite::ColourEngine>> (productId);
        case EngineFamily::time: return std::make_unique<Model<vesksuite::TimeEngine>> (productId);
        // Leaves the switch for the return below it, so a family value outside these four would
        // also get the Instrument engine, and no path returns a null pointer.
        case EngineFamily::instrument: break;
    }
    return std::make_unique<Model<vesksuite::InstrumentEngine>> (productId);
}

std::unique_ptr<Processor> createProcessor (int productId)
{
    return std::make_unique<Processor> (productId);
}

juce::AudioProcessor* newProcessorForHost (int productId)
{
    // release() gives up ownership without destroying the processor, so the caller has to delete
    // it.
    return createProcessor (productId).release();
}

} // namespace veskplugin
