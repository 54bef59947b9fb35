#include "editor/panel_layout.h"

#include "editor/control_kinds.h"

#include <vector>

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

// Faders take a taller row than knobs, so that their travel reads on a scale.
constexpr int faderExtra = 56;

bool holdsFader (int productId, const SectionSpec& spec)
{
    for (int p : spec.positions)
        if (usesFader (productId, p))
            return true;
    return false;
}

int rowHeightOf (int productId, const SectionSpec& spec)
{
    return rowHeight + (holdsFader (productId, spec) ? faderExtra : 0);
}

int rowsOf (const SectionSpec& spec)
{
    const int c = juce::jmax (1, spec.columns);
    return ((int) spec.positions.size() + c - 1) / c;
}

int naturalHeight (int productId, const SectionSpec& spec)
{
    return rowsOf (spec) * rowHeightOf (productId, spec) + headingHeight;
}

// Sections side by side share one row of the grid: the small vertical offsets some
// rows give their sections are dropped, so headings, captions and controls of a
// row line up. Offsets of a full row's height or more start a row of their own.
constexpr int secondRowOffset = 150;

int gridY (const SectionSpec& spec)
{
    return spec.y < secondRowOffset ? 0 : spec.y;
}

void placeSection (PanelLayout& layout, int productId, const SectionSpec& spec, int sy, int height)
{
    const int rh = rowHeightOf (productId, spec);
    const int extra = rh - rowHeight;
    const int n = (int) spec.positions.size();
    addSection (layout, { spec.x + 50, sy, spec.width, height }, spec.heading);

    // A section shorter than its row's height fills it rather than leave its lower
    // part empty: its controls take more rows where fewer columns give them, and
    // what is left is shared above and below.
    const int rowsRoom = juce::jmax (1, (height - headingHeight) / rh);
    int c = juce::jmax (1, spec.columns);
    if (rowsOf (spec) < rowsRoom && n > 0)
        c = juce::jmin (c, (n + rowsRoom - 1) / rowsRoom);
    const int rows = (n + c - 1) / c;
    layout.panelBottom = juce::jmax (layout.panelBottom, sy + height);
    sy += juce::jmax (0, (height - headingHeight - rows * rh) / 2);

    const int w = spec.width - 16;
    for (int k = 0; k < n; ++k)
    {
        const int p = spec.positions[(size_t) k];
        const int col = k % c;
        const int row = k / c;
        const int a = (w * col) / c;
        const int b = (w * (col + 1)) / c;
        const int cellX = spec.x + 58 + a;
        const int cellW = b - a;
        if (p < 0 || p >= PanelLayout::maxControls)
            continue;
        layout.captions[(size_t) p] = { cellX, sy + row * rh + 32, cellW, 34 };
        layout.controls[(size_t) p] = { cellX + 3, sy + row * rh + 68, cellW - 6, 108 + extra };
    }
}

// The sections of one grid row end level: each takes the row's tallest height,
// unless a section of a later row stands beneath it within that height.
int sharedHeight (int productId, const std::vector<SectionSpec>& row, const SectionSpec& spec)
{
    int tallest = 0;
    for (const auto& other : row)
        if (gridY (other) == gridY (spec))
            tallest = juce::jmax (tallest, naturalHeight (productId, other));
    for (const auto& other : row)
    {
        const bool below = gridY (other) > gridY (spec) && gridY (other) < gridY (spec) + tallest + 14;
        const bool overlaps = other.x < spec.x + spec.width && spec.x < other.x + other.width;
        if (below && overlaps)
            return naturalHeight (productId, spec);
    }
    return tallest;
}
} // namespace

PanelLayout computePanelLayout (int productId, int parameterCount)
{
    PanelLayout layout;
    const int top = sectionTop (productId);
    // Each section at its row's place, moved down where a taller section of an
    // earlier row above it would otherwise reach into it.
    const auto& row = layoutRowFor (productId);
    std::vector<int> heights, tops;
    for (const auto& spec : row)
        heights.push_back (sharedHeight (productId, row, spec));
    for (size_t i = 0; i < row.size(); ++i)
    {
        int y = gridY (row[i]);
        for (size_t j = 0; j < i; ++j)
        {
            const bool above = gridY (row[j]) < gridY (row[i]);
            const bool overlaps = row[j].x < row[i].x + row[i].width && row[i].x < row[j].x + row[j].width;
            if (above && overlaps)
                y = juce::jmax (y, tops[j] + heights[j] + 14);
        }
        tops.push_back (y);
    }
    for (size_t i = 0; i < row.size(); ++i)
        placeSection (layout, productId, row[i], top + tops[i], heights[i]);

    // A parameter that no section holds still gets a control, in a full-width
    // section of its own below the others.
    int h = layout.panelBottom + 16;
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
