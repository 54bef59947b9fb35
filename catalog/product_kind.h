#pragma once

namespace vesksuite
{

// What kind of processor a product is, as hosts file plug-ins in their browsers.
enum class ProductKind
{
    unclassified, // ids 0 and 1, and anything outside the catalogue
    compressor,
    limiter,
    gate,
    dynamics, // other level-driven processors: transient shaping, de-essing
    equaliser,
    filter,
    distortion,
    simulator, // amplifier and speaker models
    pitch,
    reverb,
    delay,
    chorus,
    flanger,
    phaser,
    modulator,
    spatial,
    instrument
};

ProductKind productKindOf (int productId);

} // namespace vesksuite
