#include "editor/drum_map.h"
#include "editor/editor.h"
#include "editor/panel_keyboard.h"
#include "support/recording_engine.h"

#include <gtest/gtest.h>

using veskplugin::DrumPadPanel;
using veskplugin::Editor;
using veskplugin::Processor;
using vesktest::RecordingEngine;

namespace
{
template <typename Type>
Type* childOfType (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
    return nullptr;
}

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, at, now, 1, false);
}

// The drum kit with an engine that records what it is asked to play.
struct DrumKit
{
    DrumKit()
    {
        auto recording = std::make_unique<RecordingEngine> (vesksuite::describeProduct (61).parameterCount);
        engine = recording.get();
        processor = std::make_unique<Processor> (61, std::move (recording));
        processor->prepareToPlay (48000.0, 64);
        editor = std::make_unique<Editor> (*processor);
        pads = childOfType<DrumPadPanel> (*editor);
        engine->calls.clear();
    }

    std::vector<std::string> playBlock()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        auto calls = engine->calls;
        engine->calls.clear();
        return calls;
    }

    RecordingEngine* engine = nullptr;
    std::unique_ptr<Processor> processor;
    std::unique_ptr<Editor> editor;
    DrumPadPanel* pads = nullptr;
};
} // namespace

// A pad plays its drum through the keyboard's queue: the note starts in the next
// block, harder when struck near the top, and ends when the pad is let go.
TEST (DrumKitPanel, PadsPlayTheirDrums)
{
    DrumKit kit;
    ASSERT_NE (kit.pads, nullptr);
    ASSERT_EQ (DrumPadPanel::padCount(), 8);
    for (int k = 0; k < DrumPadPanel::padCount(); ++k)
    {
        SCOPED_TRACE (veskplugin::drumPads[k].name);
        const int note = veskplugin::drumPads[k].note;
        // Every pad plays a note the kit sounds.
        EXPECT_NE (veskplugin::drumNameOf (note), nullptr);

        const auto pad = kit.pads->padBounds (k);
        kit.pads->mouseDown (mouseAt (*kit.pads, { pad.getCentreX(), pad.getY() + 1.0f }));
        EXPECT_TRUE (kit.processor->keyboardState.isNoteOn (DrumPadPanel::midiChannel, note));
        const auto struck = kit.playBlock();
        ASSERT_EQ (struck.size(), 1u);
        EXPECT_EQ (struck[0].substr (0, 6), "on " + std::to_string (note) + " ");
        EXPECT_GT (std::stof (struck[0].substr (6)), 0.95f); // struck at the top edge

        kit.pads->mouseUp (mouseAt (*kit.pads, pad.getCentre()));
        EXPECT_EQ (kit.playBlock(), std::vector<std::string> { "off " + std::to_string (note) });
    }

    // Lower on the pad is softer, never silent; a click between pads plays nothing.
    const auto kick = kit.pads->padBounds (0);
    kit.pads->mouseDown (mouseAt (*kit.pads, { kick.getCentreX(), kick.getBottom() - 1.0f }));
    const auto soft = kit.playBlock();
    ASSERT_EQ (soft.size(), 1u);
    EXPECT_LT (std::stof (soft[0].substr (6)), 0.5f);
    EXPECT_GE (std::stof (soft[0].substr (6)), 0.3f - 1e-6f);
    kit.pads->mouseUp (mouseAt (*kit.pads, kick.getCentre()));
    kit.playBlock();
    kit.pads->mouseDown (mouseAt (*kit.pads, { 0.5f, 0.5f }));
    EXPECT_TRUE (kit.playBlock().empty());
}

// A pad lights while its drum is held, whether from the pad or from a key, and
// goes dark when the note ends.
TEST (DrumKitPanel, PadsLightWhileTheirDrumIsHeld)
{
    DrumKit kit;
    kit.editor->setSize (1100, kit.editor->getDesignHeight());
    const auto litColour = [&kit] (int pad)
    {
        const auto image = kit.pads->createComponentSnapshot (kit.pads->getLocalBounds(), true, 1.0f);
        const auto centre = kit.pads->padBounds (pad).getCentre().toInt();
        return image.getPixelAt (centre.x, centre.y + 8); // below the name
    };
    const auto dark = litColour (0);
    EXPECT_FALSE (kit.pads->isLit (0));

    kit.processor->keyboardState.noteOn (1, 36, 0.8f); // the kick's key
    EXPECT_TRUE (kit.pads->isLit (0));
    EXPECT_FALSE (kit.pads->isLit (1));
    EXPECT_GT (litColour (0).getBrightness(), dark.getBrightness() + 0.3f);
    kit.processor->keyboardState.noteOff (1, 36, 0.0f);
    EXPECT_FALSE (kit.pads->isLit (0));

    const auto snare = kit.pads->padBounds (1);
    kit.pads->mouseDown (mouseAt (*kit.pads, snare.getCentre()));
    EXPECT_TRUE (kit.pads->isLit (1));
    kit.pads->mouseUp (mouseAt (*kit.pads, snare.getCentre()));
    EXPECT_FALSE (kit.pads->isLit (1));
}

// Closing the editor while a pad is held ends its note.
TEST (DrumKitPanel, ClosingTheEditorEndsAHeldPad)
{
    DrumKit kit;
    const auto snare = kit.pads->padBounds (1);
    kit.pads->mouseDown (mouseAt (*kit.pads, snare.getCentre()));
    kit.editor.reset();
    const auto calls = kit.playBlock();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].substr (0, 6), "on 38 ");
    EXPECT_EQ (calls[1], "off 38");
}

// The kit's keys carry the names of their drums, the silent notes none; every
// other instrument's keyboard names its Cs.
TEST (DrumKitPanel, KeysCarryTheirDrumNames)
{
    juce::MidiKeyboardState state;
    const veskplugin::PanelKeyboard drums (state, true), piano (state, false);
    struct Case
    {
        int note;
        const char* drum;
    };
    for (const auto& c : { Case { 35, "KICK" }, Case { 36, "KICK" }, Case { 38, "SNARE" }, Case { 39, "CLAP" },
                           Case { 41, "TOM 1" }, Case { 42, "HAT" }, Case { 46, "OPEN HAT" }, Case { 50, "TOM 6" },
                           Case { 49, "CYMBAL" }, Case { 56, "BELL" }, Case { 54, "" }, Case { 58, "" }, Case { 60, "" },
                           Case { 34, "" } })
        EXPECT_EQ (drums.keyText (c.note), c.drum) << c.note;
    EXPECT_EQ (piano.keyText (60), "C3");
    EXPECT_EQ (piano.keyText (61), "");
}
