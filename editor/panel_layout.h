#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace veskplugin
{

// Where a product's controls, captions and titled sections sit in the editor's
// design space (1100 units wide), and how low the panel reaches.
struct PanelLayout
{
    static constexpr int maxControls = 32;
    static constexpr int maxSections = 16;

    struct Section
    {
        juce::Rectangle<int> bounds;
        juce::String heading;
    };

    std::array<juce::Rectangle<int>, maxControls> controls {};
    std::array<juce::Rectangle<int>, maxControls> captions {};
    std::array<Section, maxSections> sections {};
    int sectionCount = 0;
    int panelBottom = 260;
};

// One row of the layout table: a titled section holding some parameter positions
// in a grid of columns. x and y are offsets inside the panel area.
struct SectionSpec
{
    const char* heading;
    int x, y, width, columns;
    std::vector<int> positions;
};

// The sections of a product, as drawn up per product; empty for ids without a row.
const std::vector<SectionSpec>& layoutRowFor (int productId);

// Pure: the same id and parameter count always give the same layout.
PanelLayout computePanelLayout (int productId, int parameterCount);

} // namespace veskplugin
