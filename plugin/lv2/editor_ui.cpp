#include "plugin/lv2/entry.h"
#include "plugin/lv2/plugin_instance.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>

// The editor as the plug-in's LV2 UI. It needs the plug-in instance itself (the
// host's instance access), since it shows the processor's meters and acts on its
// parameter tree; the host's parent window holds it. Its own window and every call
// into JUCE live on the module's message thread; the host's UI thread only hands
// over. What the editor changes reaches the host as port writes from the host's idle
// call, the only time the UI may write.
namespace vesklv2
{
namespace
{
const void* featureData (const LV2_Feature* const* features, const char* uri) noexcept
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

// The largest and smallest scale of the host's screen the editor follows; a scale
// that is not a positive number leaves the editor at its own size.
constexpr float smallestScale = 0.5f;
constexpr float largestScale = 4.0f;

// The host's ui:scaleFactor among the UI's options, or 1.
float hostScaleOf (const LV2_Feature* const* features) noexcept
{
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
    if (map == nullptr || options == nullptr)
        return 1.0f;
    const auto scaleKey = map->map (map->handle, LV2_UI__scaleFactor);
    const auto floatType = map->map (map->handle, LV2_ATOM__Float);
    float scale = 1.0f;
    for (auto* o = options; o->key != 0 || o->value != nullptr; ++o)
        if (o->key == scaleKey && o->type == floatType && o->size == sizeof (float) && o->value != nullptr)
            scale = *static_cast<const float*> (o->value);
    if (! std::isfinite (scale) || scale <= 0.0f)
        return 1.0f;
    return juce::jlimit (smallestScale, largestScale, scale);
}

// The editor at the host's scale: its size and its limits, so it opens as large as
// the host's screen asks and the user can still resize it as far, relative to that.
// The editor draws itself to its size, so it stays sharp at any scale.
void scaleEditor (juce::AudioProcessorEditor& editor, float scale)
{
    if (scale == 1.0f)
        return;
    const auto scaled = [scale] (int length) { return juce::roundToInt ((float) length * scale); };
    // New limits fit the editor into them at once, so its size is taken first.
    const int width = scaled (editor.getWidth()), height = scaled (editor.getHeight());
    if (auto* limits = editor.getConstrainer())
        editor.setResizeLimits (scaled (limits->getMinimumWidth()), scaled (limits->getMinimumHeight()),
                                scaled (limits->getMaximumWidth()), scaled (limits->getMaximumHeight()));
    editor.setSize (width, height);
}

class EditorUi final : private juce::AudioProcessorParameter::Listener
{
public:
    EditorUi (PluginInstance& instance, LV2UI_Write_Function writeIn, LV2UI_Controller controllerIn, void* parent,
              const LV2UI_Resize* hostResizeIn, float scale)
        : dsp (instance),
          processor (instance.getProcessor()),
          write (writeIn),
          controller (controllerIn),
          hostResize (hostResizeIn)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);

        messages().call ([this, parent, scale]
                         {
                             editor.reset (processor.createEditorIfNeeded());
                             if (editor == nullptr)
                                 return;
                             scaleEditor (*editor, scale);
                             editor->setVisible (true);
                             editor->addToDesktop (0, parent);
                             widget = editor->getWindowHandle();
                             size = { editor->getWidth(), editor->getHeight() };
                         });
        if (editor != nullptr && hostResize != nullptr)
            hostResize->ui_resize (hostResize->handle, size.x, size.y);
    }

    ~EditorUi() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
        messages().call ([this] { editor.reset(); });
    }

    bool isOpen() const noexcept { return editor != nullptr; }
    LV2UI_Widget getWidget() const noexcept { return widget; }

    // The host's idle call, on its UI thread: the editor's changes go to the host's
    // ports, and a new editor size to the host's window.
    int idle()
    {
        const auto& ports = dsp.getPorts();
        for (int n = 0; n < ports.parameterCount; ++n)
            if (pending[(size_t) n].exchange (false))
            {
                const float value = processor.parameterTree.getRawParameterValue (processor.descriptor.parameters[n].id)->load();
                write (controller, (uint32_t) (ports.firstParameter + n), sizeof (float), 0, &value);
            }
        if (pending[(size_t) ports.parameterCount].exchange (false))
        {
            const float enabled = processor.getBypassParameter()->getValue() > 0.5f ? 0.0f : 1.0f;
            write (controller, (uint32_t) ports.enable, sizeof (float), 0, &enabled);
        }

        juce::Point<int> now;
        messages().call ([this, &now] { now = { editor->getWidth(), editor->getHeight() }; });
        if (now != size && hostResize != nullptr)
            hostResize->ui_resize (hostResize->handle, now.x, now.y);
        size = now;
        return 0;
    }

    // The host resizes the window it gave: the editor follows within its limits.
    int resize (int width, int height)
    {
        messages().call ([this, width, height] { editor->setSize (width, height); });
        return 0;
    }

private:
    MessageThread& messages() { return dsp.getMessageThread(); }

    // Any change that did not come from the host's own ports: the editor's controls,
    // its preset loads, a restored state.
    void parameterValueChanged (int parameterIndex, float) override
    {
        if (PluginInstance::isApplyingHostValues())
            return;
        const int bypassIndex = dsp.getPorts().parameterCount;
        if (parameterIndex >= 0 && parameterIndex <= bypassIndex)
            pending[(size_t) parameterIndex] = true;
    }

    void parameterGestureChanged (int, bool) override {}

    PluginInstance& dsp;
    veskplugin::Processor& processor;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* hostResize;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    LV2UI_Widget widget = nullptr;
    juce::Point<int> size;
    std::array<std::atomic<bool>, vesksuite::maxParameters + 1> pending {};
};

EditorUi* uiOf (LV2UI_Handle handle) { return static_cast<EditorUi*> (handle); }

LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                          LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    auto* instance = static_cast<PluginInstance*> (const_cast<void*> (featureData (features, LV2_INSTANCE_ACCESS_URI)));
    void* parent = const_cast<void*> (featureData (features, LV2_UI__parent));
    if (instance == nullptr || parent == nullptr || write == nullptr)
        return nullptr;
    auto ui = std::make_unique<EditorUi> (*instance, write, controller, parent,
                                          static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize)),
                                          hostScaleOf (features));
    if (! ui->isOpen())
        return nullptr;
    *widget = ui->getWidget();
    return ui.release();
}

void cleanup (LV2UI_Handle handle) { delete uiOf (handle); }

// Port values need no handling here: the plug-in applies the host's ports itself and
// the editor follows its parameters.
void portEvent (LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*) {}

int idle (LV2UI_Handle handle) { return uiOf (handle)->idle(); }
int resize (LV2UI_Feature_Handle handle, int width, int height) { return uiOf (handle)->resize (width, height); }

const LV2UI_Idle_Interface idleInterface { idle };
const LV2UI_Resize resizeInterface { nullptr, resize };

const void* extensionData (const char* uri)
{
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resizeInterface;
    return nullptr;
}
} // namespace

const LV2UI_Descriptor* uiDescriptor (const char* uiUri, uint32_t index)
{
    static const LV2UI_Descriptor descriptor { uiUri, instantiate, cleanup, portEvent, extensionData };
    return index == 0 ? &descriptor : nullptr;
}

} // namespace vesklv2
