#include "editor/panel_layout.h"

#include "catalog/product_descriptor.h"

#include <gtest/gtest.h>

using veskplugin::computePanelLayout;
using veskplugin::PanelLayout;
using Rect = juce::Rectangle<int>;

// Sections side by side share one row: the ring blend's small offset in the table
// is dropped, so all three headings, captions and knobs line up.
TEST (PanelLayout, HertzDriftHasThreeSectionsOnOneRow)
{
    const auto layout = computePanelLayout (48, 6);

    ASSERT_EQ (layout.sectionCount, 3);
    EXPECT_EQ (layout.sections[0].heading, "SIDEBAND TUNING");
    EXPECT_EQ (layout.sections[0].bounds, Rect (50, 270, 440, 186));
    EXPECT_EQ (layout.sections[1].heading, "RING BLEND");
    EXPECT_EQ (layout.sections[1].bounds, Rect (505, 270, 230, 186));
    EXPECT_EQ (layout.sections[2].heading, "RETURN");
    EXPECT_EQ (layout.sections[2].bounds, Rect (750, 270, 300, 186));
    EXPECT_EQ (layout.panelBottom, 456);

    // Three columns of 424 / 3 units: the cells split at 141 and 282.
    EXPECT_EQ (layout.captions[0], Rect (58, 302, 141, 34));
    EXPECT_EQ (layout.controls[0], Rect (61, 338, 135, 108));
    EXPECT_EQ (layout.controls[1], Rect (202, 338, 135, 108));
    EXPECT_EQ (layout.captions[3], Rect (340, 302, 142, 34));
    EXPECT_EQ (layout.controls[3], Rect (343, 338, 136, 108));
    EXPECT_EQ (layout.captions[2], Rect (513, 302, 214, 34));
    EXPECT_EQ (layout.controls[2], Rect (516, 338, 208, 108));
    EXPECT_EQ (layout.controls[5], Rect (903, 338, 136, 108));
}

// In every product, sections that start on one row end on one line, unless a
// section of a later row stands beneath one of them.
TEST (PanelLayout, SectionsOfARowShareTheirTopAndBottom)
{
    for (int id = 2; id <= 62; ++id)
    {
        SCOPED_TRACE (id);
        const auto layout = computePanelLayout (id, vesksuite::describeProduct (id).parameterCount);
        for (int a = 0; a < layout.sectionCount; ++a)
            for (int b = 0; b < layout.sectionCount; ++b)
            {
                const auto ra = layout.sections[(size_t) a].bounds, rb = layout.sections[(size_t) b].bounds;
                if (ra.getY() != rb.getY() || ra.getBottom() == rb.getBottom())
                    continue;
                // The shorter one has something beneath it.
                const auto shorter = ra.getBottom() < rb.getBottom() ? ra : rb;
                bool beneath = false;
                for (int c = 0; c < layout.sectionCount; ++c)
                {
                    const auto rc = layout.sections[(size_t) c].bounds;
                    beneath = beneath || (rc.getY() > shorter.getY() && rc.getX() < shorter.getRight() && shorter.getX() < rc.getRight());
                }
                EXPECT_TRUE (beneath) << layout.sections[(size_t) a].heading << " / " << layout.sections[(size_t) b].heading;
            }
    }
}

TEST (PanelLayout, EmptyProductsHaveNoSectionsAndTheInitialBottom)
{
    for (const int id : { 0, 1 })
    {
        const auto layout = computePanelLayout (id, 0);
        EXPECT_EQ (layout.sectionCount, 0);
        EXPECT_EQ (layout.panelBottom, 260);
        for (const auto& r : layout.controls)
            EXPECT_TRUE (r.isEmpty());
    }
}

TEST (PanelLayout, EqualisersStartTheirSectionsBelowTheSpectrumView)
{
    for (int id = 10; id <= 19; ++id)
    {
        SCOPED_TRACE (id);
        const auto layout = computePanelLayout (id, vesksuite::describeProduct (id).parameterCount);
        // Starts far below the panel so the first section replaces it; with no sections it would
        // remain and fail the check.
        int top = 100000;
        for (int i = 0; i < layout.sectionCount; ++i)
            top = juce::jmin (top, layout.sections[(size_t) i].bounds.getY());
        EXPECT_EQ (top, (id >= 11 && id <= 18) ? 400 : 270);
    }
}

// Each section is one heading band of 38 units plus 148 per row of controls.
TEST (PanelLayout, SectionHeightFollowsRowsOfItsColumns)
{
    struct Case
    {
        int id, section;
        Rect bounds;
    };
    const Case cases[] {
        { 39, 0, { 50, 270, 190, 3 * 148 + 38 } },   // three taps in one column
        { 60, 0, { 50, 270, 1000, 204 + 38 } },      // nine drawbars in nine columns, a fader's taller row
        { 55, 2, { 800, 270, 250, 2 * 148 + 38 } },  // four in two columns
        { 8, 1, { 485, 270, 565, 2 * 148 + 38 } },   // four in two columns, to the panel's edge
        { 16, 2, { 430, 656, 240, 204 + 38 } },      // one fader below the octaves' faders
        { 57, 5, { 50, 770, 1000, 148 + 38 } },      // five in five columns
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto layout = computePanelLayout (c.id, vesksuite::describeProduct (c.id).parameterCount);
        EXPECT_EQ (layout.sections[(size_t) c.section].bounds, c.bounds);
    }
    EXPECT_EQ (computePanelLayout (57, 16).panelBottom, 956);
}

// A parameter no section holds gets a full-width section of its own.
TEST (PanelLayout, UnplacedParametersGetAdditionalSections)
{
    const auto layout = computePanelLayout (48, 8);

    ASSERT_EQ (layout.sectionCount, 5);
    EXPECT_EQ (layout.sections[3].heading, "ADDITIONAL CONTROL");
    EXPECT_EQ (layout.sections[3].bounds, Rect (50, 472, 1000, 186));
    EXPECT_EQ (layout.captions[6], Rect (58, 504, 984, 34));
    EXPECT_EQ (layout.controls[6], Rect (61, 540, 978, 108));
    EXPECT_EQ (layout.sections[4].bounds, Rect (50, 674, 1000, 186));
    EXPECT_EQ (layout.controls[7], Rect (61, 742, 978, 108));
    EXPECT_EQ (layout.panelBottom, 860);

    // A product without a row and many parameters: 32 sections do not fit in 16,
    // yet every control is placed and nothing overflows.
    const auto crowded = computePanelLayout (0, 40);
    EXPECT_EQ (crowded.sectionCount, PanelLayout::maxSections);
    for (const auto& r : crowded.controls)
        EXPECT_FALSE (r.isEmpty());
    EXPECT_EQ (crowded.panelBottom, 260 + 32 * (16 + 186));
}

// Every product: each parameter has a control and caption inside the panel and
// inside one of its sections, and no two of them overlap.
TEST (PanelLayout, EveryProductPlacesEveryParameterWithoutOverlap)
{
    for (int id = 0; id <= 62; ++id)
    {
        SCOPED_TRACE (id);
        const auto d = vesksuite::describeProduct (id);
        const auto layout = computePanelLayout (id, d.parameterCount);
        // An added section would raise the count above the row's length, so equality also shows
        // that the rows place every parameter themselves.
        EXPECT_EQ (layout.sectionCount, (int) veskplugin::layoutRowFor (id).size());

        std::vector<Rect> boxes;
        for (int p = 0; p < d.parameterCount; ++p)
        {
            SCOPED_TRACE (p);
            for (const auto& r : { layout.controls[(size_t) p], layout.captions[(size_t) p] })
            {
                // Stops on an empty box, since it would intersect nothing and pass the overlap
                // check below unnoticed.
                ASSERT_FALSE (r.isEmpty());
                EXPECT_TRUE (Rect (50, 120, 1000, layout.panelBottom - 120).contains (r));
                bool inSection = false;
                for (int i = 0; i < layout.sectionCount; ++i)
                    inSection = inSection || layout.sections[(size_t) i].bounds.contains (r);
                EXPECT_TRUE (inSection);
                boxes.push_back (r);
            }
        }
        // Captions and controls share one list, so a caption is tested against controls too. Boxes
        // that merely share an edge do not count as intersecting, so neighbouring cells may touch.
        for (size_t a = 0; a < boxes.size(); ++a)
            for (size_t b = a + 1; b < boxes.size(); ++b)
                EXPECT_FALSE (boxes[a].intersects (boxes[b])) << boxes[a].toString() << " / " << boxes[b].toString();

        for (int a = 0; a < layout.sectionCount; ++a)
            for (int b = a + 1; b < layout.sectionCount; ++b)
                EXPECT_FALSE (layout.sections[(size_t) a].bounds.intersects (layout.sections[(size_t) b].bounds))
                    << layout.sections[(size_t) a].heading << " / " << layout.sections[(size_t) b].heading;
    }
}

// Every product: the panel ends with its lowest section, and a section shorter
// than its row's height spreads its controls over it, leaving no more than a row's
// height empty, shared above and below them.
TEST (PanelLayout, SectionsFillTheirRowAndThePanelEndsWithThem)
{
    for (int id = 2; id <= 62; ++id)
    {
        SCOPED_TRACE (id);
        const auto d = vesksuite::describeProduct (id);
        const auto layout = computePanelLayout (id, d.parameterCount);
        int lowest = 0;
        for (int i = 0; i < layout.sectionCount; ++i)
        {
            const auto section = layout.sections[(size_t) i].bounds;
            SCOPED_TRACE (layout.sections[(size_t) i].heading.toStdString());
            lowest = std::max (lowest, section.getBottom());
            int top = section.getBottom(), bottom = section.getY(), controls = 0;
            for (int p = 0; p < d.parameterCount; ++p)
                if (section.contains (layout.controls[(size_t) p]))
                {
                    ++controls;
                    top = std::min (top, layout.captions[(size_t) p].getY());
                    bottom = std::max (bottom, layout.controls[(size_t) p].getBottom());
                }
            ASSERT_LT (top, bottom);
            const int above = top - (section.getY() + 32), below = section.getBottom() - bottom;
            // A lone control in a tall row can only stand in its middle.
            if (controls > 1)
                EXPECT_LE (above + below, 204 + 10);
            EXPECT_LE (std::abs (above - below), 20) << above << " above, " << below << " below";
        }
        EXPECT_EQ (layout.panelBottom, lowest);
    }
}
