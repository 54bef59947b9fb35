#include "plugin/processor.h"

#include "engines/colour/colour_engine.h"
#include "engines/dynamics/dynamics_engine.h"
#include "engines/instrument/instrument_engine.h"
#include "engines/time/time_engine.h"

namespace veskplugin
{

// The catalogue's own dispatch picks the engine, so it always matches the descriptor.
std::unique_ptr<Engine> createEngine (int productId)
{
    using vesksuite::EngineFamily;
    switch (vesksuite::engineFamilyOf (productId))
    {
        case EngineFamily::dynamics: return std::make_unique<Model<vesksuite::DynamicsEngine>> (productId);
        case EngineFamily::colour: return std::make_unique<Model<vesksuite::ColourEngine>> (productId);
        case EngineFamily::time: return std::make_unique<Model<vesksuite::TimeEngine>> (productId);
        case EngineFamily::instrument: break;
    }
    return std::make_unique<Model<vesksuite::InstrumentEngine>> (productId);
}

std::unique_ptr<Processor> createProcessor (int productId)
{
    return std::make_unique<Processor> (productId);
}

} // namespace veskplugin
