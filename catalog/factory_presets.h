#pragma once

#include "catalog/product_descriptor.h"

#include <string>
#include <vector>

namespace vesksuite
{

// One factory preset: its name and a value for every parameter of its product,
// in descriptor order (the defaults where the preset leaves a parameter out).
struct FactoryPreset
{
    std::string name;
    std::vector<float> values;
};

// A bank as read from its text, or the first fault found in it, with its line.
struct PresetBank
{
    std::vector<FactoryPreset> presets;
    std::string error;
};

// Reads a bank's text: comment lines start with '#'; a line "[Name]" starts a
// preset; each further line "id = value" sets one of the product's parameters in
// its plain unit. An unknown id, a value outside the parameter's range or not a
// number, a parameter set twice in one preset, an empty or repeated name, or any
// other line is a fault: the bank is refused whole.
PresetBank parsePresetBank (const std::string& text, const ProductDescriptor& descriptor);

// The factory bank of a product (empty for ids without one). The banks are
// checked when the project's tests run, so a product's own bank always reads.
const std::vector<FactoryPreset>& factoryPresets (int productId);

// The text each bank was built from: catalog/presets/<id>-<name>.txt, compiled in.
const char* factoryPresetText (int productId);

} // namespace vesksuite
