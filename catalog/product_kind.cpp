/*
 * Sorts a product id into its kind by looking it up in a table of id ranges.
 */
#include "product_kind.h"

namespace vesksuite
{
namespace
{
struct KindRow
{
    int firstId, lastId;
    ProductKind kind;
};

// Both ends of a row belong to it, and the rows run from 2 to 62 without gaps or overlaps, so an
// id matches at most one: 45 falls in the row from 44 to 45. A new id needs a row, or it reads as
// unclassified.
const KindRow kindRows[] = {
    { 2, 5, ProductKind::compressor },
    { 6, 6, ProductKind::dynamics },    // transient shaper
    { 7, 7, ProductKind::gate },
    { 8, 8, ProductKind::dynamics },    // de-esser
    { 9, 9, ProductKind::limiter },
    { 10, 10, ProductKind::compressor },
    { 11, 18, ProductKind::equaliser },
    { 19, 20, ProductKind::filter },
    { 21, 30, ProductKind::distortion },
    { 31, 35, ProductKind::reverb },
    { 36, 39, ProductKind::delay },
    { 40, 40, ProductKind::reverb },
    { 41, 41, ProductKind::chorus },
    { 42, 42, ProductKind::flanger },
    { 43, 43, ProductKind::phaser },
    { 44, 45, ProductKind::modulator }, // rotor, tremolo
    { 46, 47, ProductKind::spatial },   // width, micro-pitch doubling
    { 48, 48, ProductKind::modulator }, // frequency shift and ring modulation
    { 49, 49, ProductKind::equaliser }, // voice presence
    { 50, 51, ProductKind::pitch },
    { 52, 54, ProductKind::simulator },
    { 55, 62, ProductKind::instrument },
};
} // namespace

ProductKind productKindOf (int productId)
{
    for (const auto& row : kindRows)
        if (productId >= row.firstId && productId <= row.lastId)
            return row.kind;
    return ProductKind::unclassified;
}

} // namespace vesksuite
