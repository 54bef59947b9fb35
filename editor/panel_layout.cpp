/*
 * Turns a product id and a parameter count into the rectangles the panel is drawn from. The
 * product's table row is placed section by section, each filling its grid cells and pushing
 * panelBottom down where it reaches lower. A second pass then stacks extra sections under that
 * bottom for parameters whose control rectangle is still empty, so it has to run last.
 */
#include "editor/panel_layout.h"

namespace veskplugin
{

namespace
{
constexpr int rowHeight = 148;
constexpr int headingHeight = 38;

// The equalisers leave room above their sections for the spectrum view.
int sectionTop (int productId)
{
    return (productId >= 11 && productId <= 18) ? 400 : 270;
}

void addSection (PanelLayout& layout, juce::Rectangle<int> bounds, const juce::String& heading)
{
    // Past 16 sections the box and heading are dropped, but the controls inside are still placed.
    if (layout.sectionCount < PanelLayout::maxSections)
        layout.sections[(size_t) layout.sectionCount++] = { bounds, heading };
}

void placeSection (PanelLayout& layout, const SectionSpec& spec, int top)
{
    const int n = (int) spec.positions.size();
    const int c = spec.columns;
    // Rounds up, so 7 positions in 3 columns take 3 rows. columns must be at least 1, as it
    // divides here and below.
    const int rows = (n + c - 1) / c;
    const int sy = spec.y + top;
    addSection (layout, { spec.x + 50, sy, spec.width, rows * rowHeight + headingHeight }, spec.heading);

    const int w = spec.width - 16;
    for (int k = 0; k < n; ++k)
    {
        const int p = spec.positions[(size_t) k];
        const int col = k % c;
        const int row = k / c;
        // Taking each edge from the full width keeps rounding from adding up: 404 in 3 columns
        // gives edges 0, 134, 269 and 404.
        const int a = (w * col) / c;
        const int b = (w * (col + 1)) / c;
        const int cellX = spec.x + 58 + a;
        const int cellW = b - a;
        // An out-of-range position leaves its cell blank; later ones do not move up.
        if (p < 0 || p >= PanelLayout::maxControls)
            continue;
        layout.captions[(size_t) p] = { cellX, sy + row * rowHeight + 32, cellW, 34 };
        layout.controls[(size_t) p] = { cellX + 3, sy + row * rowHeight + 68, cellW - 6, 108 };
    }
    layout.panelBottom = juce::jmax (layout.panelBottom, sy + rows * rowHeight + headingHeight);
}
} // namespace

PanelLayout computePanelLayout (int productId, int parameterCount)
{
    PanelLayout layout;
    const int top = sectionTop (productId);
    for (const auto& spec : layoutRowFor (productId))
        placeSection (layout, spec, top);

    // A parameter that no section holds still gets a control, in a full-width
    // section of its own below the others.
    int h = layout.panelBottom + 16;
    // With an empty table row panelBottom is still 260, so the first extra section starts at 276
    // and the next at 478.
    for (int p = 0; p < juce::jmin (parameterCount, PanelLayout::maxControls); ++p)
    {
        if (layout.controls[(size_t) p].getWidth() > 0 && layout.controls[(size_t) p].getHeight() > 0)
            continue;
        addSection (layout, { 50, h, 1000, 186 }, "ADDITIONAL CONTROL");
        layout.captions[(size_t) p] = { 58, h + 32, 984, 34 };
        layout.controls[(size_t) p] = { 61, h + 68, 978, 108 };
        layout.panelBottom = juce::jmax (layout.panelBottom, h + 186);
        h = layout.panelBottom + 16;
    }
    return layout;
}

} // namespace veskplugin
