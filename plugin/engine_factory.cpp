#include "plugin/processor.h"

#include "engines/colour/colour_engine.h"
#include "engines/dynamics/dynamics_engine.h"
#include "engines/instrument/instrument_engine.h"
#include "engines/time/time_engine.h"

namespace veskplugin
{

// The same tests, in the same order, as the catalogue's dispatch, so the engine
// always matches the descriptor.
std::unique_ptr<Engine> createEngine (int productId)
{
    if (productId <= 20)
        return std::make_unique<Model<vesksuite::DynamicsEngine>> (productId);
    if ((productId >= 49 && productId <= 54) || productId <= 30)
        return std::make_unique<Model<vesksuite::ColourEngine>> (productId);
    if (productId <= 48)
        return std::make_unique<Model<vesksuite::TimeEngine>> (productId);
    return std::make_unique<Model<vesksuite::InstrumentEngine>> (productId);
}

std::unique_ptr<Processor> createProcessor (int productId)
{
    return std::make_unique<Processor> (productId);
}

} // namespace veskplugin
