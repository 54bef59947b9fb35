/*
 * Checks how product ids map to kinds: a sweep over the valid ids and their neighbours, then a
 * table of exact kinds for chosen ids.
 */
#include "catalog/product_descriptor.h"
#include "catalog/product_kind.h"

#include <gtest/gtest.h>

using namespace vesksuite;

// Every product is filed under a kind, instruments under their own, and ids that
// name no product under none.
TEST (ProductKind, EveryProductHasAKindAndInstrumentsAreInstruments)
{
    for (int id = -1; id <= 63; ++id)
    {
        // Names the id in a failure, as the comparisons below print only booleans.
        SCOPED_TRACE (id);
        const bool isProduct = id >= 2 && id <= 62;
        EXPECT_EQ (productKindOf (id) != ProductKind::unclassified, isProduct);
        // Comparing the two answers checks both directions: no instrument is filed elsewhere, and
        // no effect is filed as an instrument.
        if (isProduct)
            EXPECT_EQ (productKindOf (id) == ProductKind::instrument, isInstrumentProduct (id));
    }
}

TEST (ProductKind, FamiliesAtTheirEdges)
{
    // Several pairs sit on either side of a change of kind, such as 10 and 11 or 18 and 19, so a
    // range shifted by one id fails here.
    const std::pair<int, ProductKind> cases[] = {
        { 2, ProductKind::compressor },  { 7, ProductKind::gate },       { 9, ProductKind::limiter },
        { 10, ProductKind::compressor }, { 11, ProductKind::equaliser }, { 18, ProductKind::equaliser },
        { 19, ProductKind::filter },     { 30, ProductKind::distortion }, { 31, ProductKind::reverb },
        { 36, ProductKind::delay },      { 39, ProductKind::delay },     { 40, ProductKind::reverb },
        { 41, ProductKind::chorus },     { 42, ProductKind::flanger },   { 43, ProductKind::phaser },
        { 46, ProductKind::spatial },    { 48, ProductKind::modulator }, { 50, ProductKind::pitch },
        { 51, ProductKind::pitch },      { 53, ProductKind::simulator }, { 55, ProductKind::instrument },
    };
    for (const auto& [id, kind] : cases)
        EXPECT_EQ (productKindOf (id), kind) << id;
}
