/*
 * Tables that tie each equaliser product to the nodes a user can drag and to the help line under
 * the plot. A node refers to parameters by position, so the rows must stay in step with the
 * product's parameter order and with the order of its bands. Nodes may name the same position,
 * which is how one drag moves several bands. The ownership test reads the same rows to tell a
 * shared parameter from a node's own.
 */
#include "editor/spectrum_nodes.h"

namespace veskspectrum
{

namespace
{
// Bands of fixed centre, each with its own gain at positions 0, 1, ...; where the
// product has a frequency parameter it scales every centre together.
std::vector<EqNode> gainBands (int count, int frequencyParameter, int qParameter)
{
    std::vector<EqNode> nodes;
    // The gain position equals the band index, so this helper suits just those products whose
    // parameters begin with one gain per band.
    for (int k = 0; k < count; ++k)
        nodes.push_back ({ k, frequencyParameter, qParameter, 1.0f });
    return nodes;
}
} // namespace

std::vector<EqNode> nodesFor (int productId)
{
    switch (productId)
    {
        // Position 2 serves the first two nodes and position 5 the last two. The scale of -1 marks
        // the gains whose rising value pulls the curve down.
        case 11: return { { 0, 2, -1, 1.0f }, { 1, 2, -1, -1.0f }, { 3, 5, 6, 1.0f }, { 4, 5, -1, -1.0f } };
        case 12: return { { -1, 0, -1, 1.0f }, { 1, -1, -1, 1.0f }, { 3, 2, 4, 1.0f }, { 5, -1, -1, 1.0f } };
        case 13: return { { 1, 0, 2, 1.0f } };
        case 14: return { { -1, 0, 3, 1.0f }, { 2, 1, -1, 1.0f } };
        case 15: return gainBands (6, 6, 7);
        case 16: return gainBands (12, -1, -1);
        case 17: return gainBands (4, 4, 5);
        case 18: return { { 0, 4, -1, 1.0f }, { 1, 5, -1, 1.0f }, { 2, 4, -1, 1.0f }, { 3, 5, -1, 1.0f } };
        default: return {};
    }
}

const char* nodeHint (int productId)
{
    switch (productId)
    {
        case 11: return "Drag: gain up or down, frequency sideways (1 and 2 share one, 3 and 4 another)  |  wheel on 3: bandwidth"
                        "  |  double-click: reset  |  Shift: fine";
        case 12: return "Drag 1 sideways: high-pass  |  2 and 4 up or down: shelf gain  |  3: gain and frequency, wheel: Q"
                        "  |  double-click: reset  |  Shift: fine";
        case 13: return "Drag: gain up or down, turnover sideways  |  wheel: slope  |  double-click: reset  |  Shift: fine";
        case 14: return "Drag 1 sideways: low cut, wheel: its resonance  |  2: boost and frequency  |  double-click: reset"
                        "  |  Shift: fine";
        case 15: return "Drag up or down: the band's gain  |  sideways: all bands' frequency  |  wheel: the shared Q"
                        "  |  double-click: reset the gain  |  Shift: fine";
        case 16: return "Drag up or down: the band's gain  |  double-click: reset the band  |  Shift: fine";
        case 17: return "Drag up or down: the bell's range  |  sideways: all bells' frequency  |  wheel: the shared Q"
                        "  |  double-click: reset the range  |  Shift: fine";
        case 18: return "Drag: shelf gain up or down, turnover sideways (mid and side share each turnover)"
                        "  |  double-click: reset the gain  |  Shift: fine";
        default: return "";
    }
}

bool ownsParameter (const std::vector<EqNode>& nodes, int node, int position)
{
    // Tested first, since -1 is the mark for no parameter and several nodes may carry it.
    if (position < 0)
        return false;
    for (int other = 0; other < (int) nodes.size(); ++other)
    {
        const auto& n = nodes[(std::size_t) other];
        // For product 15 each node names 6 and 7, so node 2 owns position 2 and nothing else.
        if (other != node && (n.gainParameter == position || n.frequencyParameter == position || n.qParameter == position))
            return false;
    }
    return true;
}

} // namespace veskspectrum
