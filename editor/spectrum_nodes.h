#pragma once

#include <cstddef>
#include <vector>

namespace veskspectrum
{

// One drawn node of an equaliser: the parameter positions it moves (-1 for none).
// Node k stands for band k of the product's chain, so it is drawn where that band
// has its frequency and its own gain.
struct EqNode
{
    int gainParameter = -1;
    int frequencyParameter = -1;
    int qParameter = -1;
    float gainScale = 1.0f; // -1 where raising the node lowers the parameter (a cut)
};

// The nodes of a product in band order; empty for products without the view.
std::vector<EqNode> nodesFor (int productId);

// The line under the plot: what the product's nodes do, and nothing they do not.
const char* nodeHint (int productId);

// True when no other node of the list moves the parameter: a double-click on a node
// resets only what is its own, never a value that other nodes share.
bool ownsParameter (const std::vector<EqNode>&, int node, int position);

} // namespace veskspectrum
