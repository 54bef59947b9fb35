/*
 * Loads the first UI that lilv lists for a plug-in, embeds it in a plain X11 window, keeps it
 * running beside the plug-in's processing, and saves a picture of it. Control runs straight
 * through the session's one method: find and load the descriptor, open the window, instantiate,
 * step, capture, clean up. While it steps, the UI calls back into the two free functions, which
 * record port writes and requested sizes on the session. The picture must be taken while both the
 * UI and its window still exist.
 */
#include "ui_session.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <thread>

namespace
{
// A window manager is absent under a bare X server and a UI's toolkit may ask for
// what only one answers; such errors must not end the host.
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

// Handed to the UI as both its controller and its resize handle, so both callbacks cast back to
// this type. It lives on the stack of run(), which cleans the UI up before returning.
struct UiCalls
{
    UiSession* session;
    Display* display;
    Window window;
};

void writePort (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    auto* calls = static_cast<UiCalls*> (controller);
    // Format 0 is LV2's plain float control value; anything else, such as an atom message, is
    // dropped.
    if (format == 0 && size == sizeof (float))
    {
        float value;
        std::memcpy (&value, buffer, sizeof (float));
        calls->session->writes.push_back ({ port, value });
    }
}

// True once the window shows more than one colour: the UI has painted.
bool showsAPicture (Display* display, Window window)
{
    XWindowAttributes attributes;
    // XGetImage fails on a window that is not viewable, so an unmapped one counts as not yet
    // painted.
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;
    // A window larger than the screen can be read only as far as the screen shows it.
    const int width = std::min (attributes.width, WidthOfScreen (attributes.screen));
    const int height = std::min (attributes.height, HeightOfScreen (attributes.screen));
    XImage* image = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    const unsigned long first = XGetPixel (image, 0, 0);
    bool varied = false;
    // Sampling every fifth pixel keeps this cheap enough to repeat each step: at 400 by 300 it is
    // at most 80 x 60 = 4800 reads, and the first difference ends it.
    for (int y = 0; y < height && ! varied; y += 5)
        for (int x = 0; x < width && ! varied; x += 5)
            varied = XGetPixel (image, x, y) != first;
    XDestroyImage (image);
    return varied;
}

int resizeWindow (LV2UI_Feature_Handle handle, int width, int height)
{
    auto* calls = static_cast<UiCalls*> (handle);
    calls->session->width = width;
    calls->session->height = height;
    XResizeWindow (calls->display, calls->window, (unsigned) width, (unsigned) height);
    XFlush (calls->display);
    // Zero tells the UI that the resize succeeded.
    return 0;
}
} // namespace

bool UiSession::run (const std::string& png, std::string& error)
{
    LilvUIs* uis = lilv_plugin_get_uis (plugin);
    const LilvUI* ui = lilv_uis_size (uis) > 0 ? lilv_uis_get (uis, lilv_uis_begin (uis)) : nullptr;
    if (ui == nullptr)
    {
        lilv_uis_free (uis);
        error = "the plug-in has no UI";
        return false;
    }
    char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
    char* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
    // Copied because the node belongs to uis, which is freed before the last use of this string.
    const std::string uiUri = lilv_node_as_uri (lilv_ui_get_uri (ui));
    void* library = dlopen (binary, RTLD_NOW | RTLD_LOCAL);
    lilv_free (binary);
    auto* entry = library != nullptr ? reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")) : nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    // The entry function returns null past its last descriptor, so afterwards descriptor is either
    // the match or null. A failed dlopen or dlsym skips the loop and ends in the same error.
    for (uint32_t i = 0; entry != nullptr && (descriptor = entry (i)) != nullptr; ++i)
        if (uiUri == descriptor->URI)
            break;
    lilv_uis_free (uis);
    if (descriptor == nullptr)
    {
        lilv_free (bundle);
        error = "the UI's binary offers no descriptor for " + uiUri;
        return false;
    }

    // Must precede every other Xlib call in the process to make Xlib usable from several threads.
    XInitThreads();
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        lilv_free (bundle);
        error = "no X display";
        return false;
    }
    // The handler is process-wide and replaces Xlib's default, which exits.
    XSetErrorHandler (ignoreXErrors);
    // The single background colour is what showsAPicture() takes for an unpainted window.
    const Window window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 400, 300, 0, 0, 0x202020);
    XMapRaised (display, window);
    XFlush (display);

    UiCalls calls { this, display, window };
    LV2UI_Resize resize { &calls, resizeWindow };
    // The feature's data is the window id itself, not a pointer to it.
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (window) };
    const LV2_Feature accessFeature { LV2_INSTANCE_ACCESS_URI, instance };
    const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
    const auto* map = static_cast<const LV2_URID_Map*> (mapFeature->data);
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, map->map (map->handle, LV2_UI__scaleFactor), sizeof (float),
          map->map (map->handle, LV2_ATOM__Float), &scale },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    // A null ends the list, so the optional entry must stay last: without a scale, its null simply
    // ends the list one place earlier.
    const LV2_Feature* features[] = { &parentFeature, &accessFeature, &resizeFeature, mapFeature,
                                      hasScale ? &optionsFeature : nullptr, nullptr };

    LV2UI_Widget widget = nullptr;
    LV2UI_Handle handle = descriptor->instantiate (descriptor, lilv_node_as_uri (lilv_plugin_get_uri (plugin)), bundle,
                                                   writePort, &calls, &widget, features);
    lilv_free (bundle);
    bool ok = handle != nullptr;
    if (! ok)
        error = "the UI could not be instantiated";
    else
    {
        const auto* idle = descriptor->extension_data != nullptr
                             ? static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface))
                             : nullptr;
        // The session's time, then as long as the UI takes to paint on a busy machine
        // (up to ten seconds more).
        const int steps = (int) (seconds * 30.0);
        // With seconds at 2.0, steps is 60: those always run, halfway fires at step 30, and the
        // window is first examined at step 60. Up to 300 more follow, at 33 ms of sleep each.
        for (int step = 0; step < steps || (step < steps + 300 && ! showsAPicture (display, window)); ++step)
        {
            runBlock();
            if (step == steps / 2 && halfway)
                halfway();
            if (idle != nullptr)
                idle->idle (handle);
            // XPending also flushes queued requests; the events are read only to empty this
            // connection's queue.
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (33));
        }
        const std::string command = "import -window " + std::to_string ((unsigned long) window) + " '" + png + "'";
        if (std::system (command.c_str()) != 0)
        {
            error = "could not take a picture of the window";
            ok = false;
        }
        // The UI goes before its parent window and the display connection.
        descriptor->cleanup (handle);
    }
    XDestroyWindow (display, window);
    XCloseDisplay (display);
    // The module stays loaded: a UI's toolkit may keep threads of its own until the
    // process ends, as hosts allow for.
    return ok;
}
