#pragma once

#include <cstdint>

namespace vesksuite
{

// One parameter of a product, in plain units. Texts are string literals of the
// program; an unused slot holds null texts and zero numbers.
struct ParameterSpec
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
    const char* unit;
};

constexpr int maxParameters = 32;

// The plain record of one product: everything the processor, the engines and the
// editor need to know about it. Copied freely; owns nothing.
struct ProductDescriptor
{
    const char* name;
    const char* description;
    ParameterSpec parameters[maxParameters];
    std::int32_t parameterCount;
    std::uint32_t accentColour;
};

// Which of the four engines serves a product id. The catalogue builders and the
// processor's engine choice both follow it, so a descriptor always matches its engine.
enum class EngineFamily { dynamics, colour, time, instrument };
EngineFamily engineFamilyOf (int productId);

// Instruments are played from MIDI and have no audio input.
inline bool isInstrumentProduct (int productId) { return engineFamilyOf (productId) == EngineFamily::instrument; }

// Dispatches the id to the builder of the engine that serves it.
ProductDescriptor describeProduct (int productId);

ProductDescriptor describeDynamicsProduct (int productId);
ProductDescriptor describeColourProduct (int productId);
ProductDescriptor describeTimeProduct (int productId);
ProductDescriptor describeInstrumentProduct (int productId);

} // namespace vesksuite
