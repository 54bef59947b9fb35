#include "product_descriptor.h"
#include "product_rows.h"

namespace vesksuite
{

ProductDescriptor describeProduct (int productId)
{
    if (productId <= 20)
        return describeDynamicsProduct (productId);
    if ((productId >= 49 && productId <= 54) || productId <= 30)
        return describeColourProduct (productId);
    if (productId <= 48)
        return describeTimeProduct (productId);
    return describeInstrumentProduct (productId);
}

namespace catalog
{

ProductDescriptor buildFromTable (const ProductRow* rows, std::size_t rowCount,
                                  const FallbackRecord& fallback, int productId)
{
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
