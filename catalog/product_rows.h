#pragma once

#include "product_descriptor.h"

#include <cstddef>

namespace vesksuite::catalog
{

// The largest product in the catalogue has 20 parameters.
constexpr int maxRowParameters = 20;

// One row of a product table: constants only, no logic.
struct ProductRow
{
    int id;
    const char* name;
    const char* description;
    std::uint32_t accentColour;
    int parameterCount;
    ParameterSpec parameters[maxRowParameters];
};

// What a builder answers for an id that is not one of its own.
struct FallbackRecord
{
    const char* name;
    const char* description;
    std::uint32_t accentColour;
    int parameterCount;
    ParameterSpec parameters[2];
};

// Fills a zeroed descriptor from the row whose id matches, or from the fallback.
ProductDescriptor buildFromTable (const ProductRow* rows, std::size_t rowCount,
                                  const FallbackRecord& fallback, int productId);

template <std::size_t N>
ProductDescriptor buildFromTable (const ProductRow (&rows)[N], const FallbackRecord& fallback, int productId)
{
    return buildFromTable (rows, N, fallback, productId);
}

} // namespace vesksuite::catalog
