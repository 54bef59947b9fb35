/*
 * Decides which engine family a product id belongs to and fetches its descriptor from that
 * family's builder. It also has the table search that the colour and time builders call back into,
 * so an id passes through here twice: first by range, then by exact match.
 */
#include "product_descriptor.h"
#include "product_rows.h"

namespace vesksuite
{

// Total over all ints: negative ids count as dynamics and those from 55 up as instrument, so
// unknown ids are left to the builders. The order matters, since each test relies on the earlier
// ones: 25 is colour only because 20 and below have already returned.
EngineFamily engineFamilyOf (int productId)
{
    if (productId <= 20)
        return EngineFamily::dynamics;
    if ((productId >= 49 && productId <= 54) || productId <= 30)
        return EngineFamily::colour;
    if (productId <= 48)
        return EngineFamily::time;
    return EngineFamily::instrument;
}

ProductDescriptor describeProduct (int productId)
{
    switch (engineFamilyOf (productId))
    {
        case EngineFamily::dynamics: return describeDynamicsProduct (productId);
        case EngineFamily::colour: return describeColourProduct (productId);
        case EngineFamily::time: return describeTimeProduct (productId);
        case EngineFamily::instrument: break;
    }
    return describeInstrumentProduct (productId);
}

namespace catalog
{

ProductDescriptor buildFromTable (const ProductRow* rows, std::size_t rowCount,
                                  const FallbackRecord& fallback, int productId)
{
    // Zeroing first keeps the slots past parameterCount at null texts and zero numbers, as
    // ParameterSpec promises for unused ones.
    ProductDescriptor d {};

    for (std::size_t r = 0; r < rowCount; ++r)
    {
        const ProductRow& row = rows[r];
        if (row.id != productId)
            continue;

        d.name = row.name;
        d.description = row.description;
        d.accentColour = row.accentColour;
        d.parameterCount = row.parameterCount;
        for (int n = 0; n < row.parameterCount; ++n)
            d.parameters[n] = row.parameters[n];
        return d;
    }

    d.name = fallback.name;
    d.description = fallback.description;
    d.accentColour = fallback.accentColour;
    d.parameterCount = fallback.parameterCount;
    for (int n = 0; n < fallback.parameterCount; ++n)
        d.parameters[n] = fallback.parameters[n];
    return d;
}

} // namespace catalog
} // namespace vesksuite
