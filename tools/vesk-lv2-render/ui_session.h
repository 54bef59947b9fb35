#pragma once

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>

#include <functional>
#include <string>
#include <vector>

// Opens a plug-in's X11 UI the way an embedding host does: in a window of the
// host's, with the host's instance access, idle calls and resize. It lets the UI run
// for a while, takes a picture of the window and reports every port write the UI
// made, so a test can see both what the UI shows and what it tells the host.
struct UiSession
{
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LV2_Handle instance = nullptr;
    const LV2_Feature* mapFeature = nullptr;
    std::function<void()> runBlock;         // one block of the plug-in, as the audio thread would
    std::function<void()> halfway;          // something the host does while the UI is open
    double seconds = 1.0;
    // The screen's scale the host tells the UI (ui:scaleFactor), when set.
    bool hasScale = false;
    float scale = 1.0f;

    struct PortWrite
    {
        unsigned port;
        float value;
    };
    std::vector<PortWrite> writes;
    int width = 0, height = 0; // the size the UI asked for

    // Runs the session and writes the picture to `png`; false with `error` on failure.
    bool run (const std::string& png, std::string& error);
};
