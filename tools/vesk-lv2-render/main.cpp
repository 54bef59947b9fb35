// vesk-lv2-render: renders a sound file through an LV2 plug-in with the LV2 host
// library the platform ships (lilv) and nothing of our own plug-in framework, so
// the LV2 build of a product can be checked against its VST3 build by a host that
// shares no code with it.
//
//   vesk-lv2-render [--bundle DIR.lv2] [--preset NAME] [--set id=value]... [--block N] [--no-bounds]
//                   [--state-in FILE] [--state-out FILE] [--note N] URI IN.wav OUT.wav
//   vesk-lv2-render [--bundle DIR.lv2] --latency URI RATE
//   vesk-lv2-render [--bundle DIR.lv2] [--set id=value]... [--state-in FILE] [--ui-scale F] --ui-snapshot FILE.png URI
//   vesk-lv2-render [--bundle DIR.lv2] [--block N] [--no-bounds] --audio-thread-check URI
//
// --preset applies the bundle's preset with that label (rdfs:label) through the
// library's own preset loading, before any --set.
// --set sets the control port whose symbol is id before the first block (any
// number, NaN and infinities too: this host passes on what it is told).
// --no-bounds offers the plug-in no block-length bound and no options at all.
// --state-in hands the plug-in a state (the file's bytes as the plug-in's one state
// property) before it runs, --state-out writes the plug-in's state property after.
// --earlier-state-in offers the file's text as the suite's earlier LV2 builds stored
// it instead (an atom:String under the plug-in's URI and ":StateString").
// --note plays a MIDI note (velocity 100) from the start to the middle of the input.
// --ui-snapshot opens the plug-in's UI in a window for a second while the plug-in
// runs, with --state-in handed over halfway, writes a picture of the window, and
// prints the UI's size and every port value the UI wrote to the host. --ui-scale
// tells the UI the screen's scale factor (ui:scaleFactor, any number).
// --audio-thread-check runs the plug-in for a while in blocks of 0, 1 and up to N
// frames, with every control port moved before every block (within, at and beyond
// its range, NaN and infinities), the enable port switched, notes for an instrument,
// and a state saved and restored halfway; it prints what the plug-in's run calls did
// that an audio thread must not: "allocations A locks L waits W" (or "unavailable",
// in a build that cannot count them).
// The output is a 32-bit float file at the input's rate, aligned with the input: the
// plug-in's reported latency is rendered past the end and removed from the start.

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <sndfile.h>

#include "audio_thread_watch.h"
#include "ui_session.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
// What the command line asked for. An empty string means the option was not given. parseArguments
// fills it, and main picks the mode from it.
struct Options
{
    std::string bundle;
    std::string uri;
    std::string input;
    std::string output;
    std::vector<std::pair<std::string, float>> settings;
    std::string preset;
    int block = 512;
    bool bounds = true;
    std::string stateIn, stateOut;
    bool earlierState = false;
    // -1 plays no note; a given number is masked to 0 to 127.
    int note = -1;
    std::string uiSnapshot;
    // A separate flag, because the scale may be any number at all and none is left over to mean
    // "not given".
    bool hasUiScale = false;
    float uiScale = 1.0f;
    bool latencyOnly = false;
    double latencyRate = 48000.0;
    bool audioThreadCheck = false;
};

// Returns the exit code 1, so that callers can report and leave in one statement.
int fail (const std::string& message)
{
    std::fprintf (stderr, "vesk-lv2-render: %s\n", message.c_str());
    return 1;
}

// The host's URI table; plug-ins map every URI they speak through it.
class UridMap
{
public:
    // Gives a URI the same number each time it is asked for. Numbers start at 1 because LV2 keeps
    // 0 for "no URID": the first URI is stored at position 0 and gets the new size, 1, as its
    // number.
    LV2_URID map (const char* uri)
    {
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        uris.emplace_back (uri);
        return ids[uri] = (LV2_URID) uris.size();
    }

    // Undoes map by position, so number 1 reads position 0. Zero and numbers not yet handed out
    // give null.
    const char* unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }

    // Both feature structures carry this object's address, so a UridMap must stay where it is once
    // a plug-in has been given them.
    LV2_URID_Map mapFeatureData { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeatureData { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); } };

private:
    std::unordered_map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// Collects options in any order and the remaining words as positional arguments, whose count is
// then matched to the chosen mode. On false, error holds the reason or is empty, in which case
// main prints a general message.
bool parseArguments (int argc, char** argv, Options& options, std::string& error)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // An option that takes a value is recognised just when a word follows it. As the last
        // word, --block falls through to the "unknown option" branch.
        const bool hasValue = i + 1 < argc;
        if (arg == "--bundle" && hasValue)
            options.bundle = argv[++i];
        else if (arg == "--block" && hasValue)
            options.block = std::atoi (argv[++i]);
        else if (arg == "--latency")
            options.latencyOnly = true;
        else if (arg == "--audio-thread-check")
            options.audioThreadCheck = true;
        else if (arg == "--no-bounds")
            options.bounds = false;
        else if (arg == "--state-in" && hasValue)
            options.stateIn = argv[++i];
        else if (arg == "--earlier-state-in" && hasValue)
        {
            // Shares the field of --state-in; the flag tells render to offer the bytes under the
            // earlier key and type.
            options.stateIn = argv[++i];
            options.earlierState = true;
        }
        else if (arg == "--state-out" && hasValue)
            options.stateOut = argv[++i];
        else if (arg == "--preset" && hasValue)
            options.preset = argv[++i];
        else if (arg == "--ui-snapshot" && hasValue)
            options.uiSnapshot = argv[++i];
        else if (arg == "--ui-scale" && hasValue)
        {
            options.hasUiScale = true;
            options.uiScale = std::strtof (argv[++i], nullptr);
        }
        else if (arg == "--note" && hasValue)
            options.note = std::atoi (argv[++i]) & 127;
        else if (arg == "--set" && hasValue)
        {
            const std::string setting = argv[++i];
            // Splits at the first equals sign, so "mix=0.5" has id "mix". An empty id, as in "=1",
            // is refused.
            const auto equals = setting.find ('=');
            if (equals == std::string::npos || equals == 0)
            {
                error = "--set takes id=value, not '" + setting + "'";
                return false;
            }
            char* end = nullptr;
            const float value = std::strtof (setting.c_str() + equals + 1, &end);
            // The number must be there and fill the rest of the word: "mix=" leaves end at the
            // start and "mix=1x" leaves it on the x, and both are refused. strtof reads nan and
            // inf too, so those pass.
            if (end == setting.c_str() + equals + 1 || *end != '\0')
            {
                error = "--set " + setting + ": the value is not a number";
                return false;
            }
            options.settings.emplace_back (setting.substr (0, equals), value);
        }
        else if (arg.rfind ("--", 0) == 0)
        {
            error = "unknown option " + arg;
            return false;
        }
        else
            positional.push_back (arg);
    }
    // atoi gives 0 for text that is no number, so "--block abc" is caught here as well.
    if (options.block < 1 || options.block > 65536)
    {
        error = "--block takes 1 to 65536";
        return false;
    }
    // The modes with fewer positional arguments are tried first; a wrong count falls through to
    // the usage message.
    if (options.latencyOnly && positional.size() == 2)
    {
        options.uri = positional[0];
        options.latencyRate = std::atof (positional[1].c_str());
        // atof gives 0 for text, so a bad rate returns false with error still empty.
        return options.latencyRate > 0.0;
    }
    if ((! options.uiSnapshot.empty() || options.audioThreadCheck) && positional.size() == 1)
    {
        options.uri = positional[0];
        return true;
    }
    if (positional.size() != 3)
    {
        error = "usage: vesk-lv2-render [--bundle DIR.lv2] [--set id=value]... [--block N] [--no-bounds] "
                "[--state-in FILE] [--state-out FILE] [--note N] URI IN.wav OUT.wav";
        return false;
    }
    options.uri = positional[0];
    options.input = positional[1];
    options.output = positional[2];
    return true;
}

// One plug-in instance with every port connected to buffers of the host's.
class Host
{
public:
    // Borrows both pointers, so the world must outlive the Host. instantiate has to succeed before
    // anything else is called; then come presets, settings and state, activate, and the runs.
    Host (LilvWorld* worldIn, const LilvPlugin* pluginIn) : world (worldIn), plugin (pluginIn) {}

    ~Host()
    {
        // Null when instantiate was not reached or the library could not create the plug-in; there
        // is nothing to release then.
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    // Creates the plug-in for a fixed rate and largest block, then connects its ports. The audio
    // buffers are sized to blockIn, which is therefore the most frames a later run can ask for.
    bool instantiate (double rate, int blockIn, bool bounds, std::string& error)
    {
        block = blockIn;
        const LV2_URID intType = urids.map (LV2_ATOM__Int);
        blockLength = block;
        sequenceSize = (int) atomCapacity;
        // The entries point at members rather than locals, because the plug-in may read the values
        // after this call returns. The all-zero entry ends the list, as LV2 requires.
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &blockLength },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &one },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &blockLength },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        mapFeature = { LV2_URID__map, &urids.mapFeatureData };
        unmapFeature = { LV2_URID__unmap, &urids.unmapFeatureData };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        // Without bounds the plug-in sees neither the options nor the bounded-block feature, just
        // the URI map. Both lists end in null.
        if (bounds)
            features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
        else
            features = { &mapFeature, &unmapFeature, nullptr };

        // A null result covers any refusal, such as a plug-in that needs a feature missing from
        // the list.
        instance = lilv_plugin_instantiate (plugin, rate, features.data());
        if (instance == nullptr)
        {
            error = "the plug-in could not be instantiated";
            return false;
        }
        return connectPorts (error);
    }

    int inputChannels() const { return (int) audioIn.size(); }
    int outputChannels() const { return (int) audioOut.size(); }

    // Sets the control input whose symbol is `symbol`; false when there is none.
    bool setControl (const std::string& symbol, float value)
    {
        // Looks the symbol up as a port and writes the value into that port's slot. The control
        // port is connected straight to the slot, so the plug-in sees the value at its next run
        // without further calls.
        LilvNode* node = lilv_new_string (world, symbol.c_str());
        const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, node);
        lilv_node_free (node);
        if (port == nullptr)
            return false;
        const uint32_t index = lilv_port_get_index (plugin, port);
        // controlValues is empty until connectPorts has sized it, so a call made too early is
        // turned down here.
        if (index >= controlValues.size())
            return false;
        controlValues[index] = value;
        return true;
    }

    // A note-on or note-off at the start of the next block.
    void queueNote (int note, bool on) { pendingNotes.push_back ({ (uint8_t) (on ? 0x90 : 0x80), (uint8_t) note, (uint8_t) (on ? 100 : 0) }); }

    // Applies the preset labelled `label` as a host's preset menu would: the library
    // reads the preset's port values and hands each to setControl.
    bool applyPreset (const std::string& label, std::string& error)
    {
        LilvNode* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
        LilvNode* labelPredicate = lilv_new_uri (world, LILV_NS_RDFS "label");
        // Finds the presets that the loaded data links to this plug-in; their labels may still be
        // unread at this point.
        LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass);
        bool applied = false;
        std::string known;
        LILV_FOREACH (nodes, it, presets)
        {
            const LilvNode* preset = lilv_nodes_get (presets, it);
            // The preset's own file has to be loaded before its label and port values can be
            // found.
            lilv_world_load_resource (world, preset);
            LilvNodes* labels = lilv_world_find_nodes (world, preset, labelPredicate, nullptr);
            const std::string name = labels != nullptr && lilv_nodes_size (labels) > 0
                                         ? lilv_node_as_string (lilv_nodes_get_first (labels)) : "";
            lilv_nodes_free (labels);
            // Names are gathered for the error message, which is why the loop runs on after a
            // match.
            known += (known.empty() ? "" : ", ") + name;
            // If two presets share the label, the first one found is applied and later ones are
            // passed over.
            if (name != label || applied)
                continue;
            if (LilvState* state = lilv_state_new_from_world (world, &urids.mapFeatureData, preset))
            {
                // The library calls setPresetValue for the port values stored in the preset, with
                // this object as its user data.
                lilv_state_restore (state, instance, setPresetValue, this, 0, nullptr);
                lilv_state_free (state);
                applied = true;
            }
        }
        lilv_nodes_free (presets);
        lilv_node_free (labelPredicate);
        lilv_node_free (presetClass);
        if (! applied)
            error = "no preset '" + label + "' (the bundle has: " + known + ")";
        return applied;
    }

    // Static because the library takes a plain C function; self carries the Host. Float, double,
    // int and long values are converted to float, and the size is checked with the type before the
    // memory is read. Other types are ignored, and so is a symbol the plug-in does not have.
    static void setPresetValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto* host = static_cast<Host*> (self);
        float v = 0.0f;
        if (type == host->urids.map (LV2_ATOM__Float) && size == sizeof (float))
            v = *static_cast<const float*> (value);
        else if (type == host->urids.map (LV2_ATOM__Double) && size == sizeof (double))
            v = (float) *static_cast<const double*> (value);
        else if (type == host->urids.map (LV2_ATOM__Int) && size == sizeof (int32_t))
            v = (float) *static_cast<const int32_t*> (value);
        else if (type == host->urids.map (LV2_ATOM__Long) && size == sizeof (int64_t))
            v = (float) *static_cast<const int64_t*> (value);
        else
            return;
        host->setControl (symbol, v);
    }

    // Null when the plug-in has no state extension, which both restoreState and saveState check
    // first.
    const LV2_State_Interface* stateInterface() const
    {
        return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    // Hands the plug-in `bytes` as its one state property (or as the earlier builds'
    // text property); the plug-in's answer.
    LV2_State_Status restoreState (const std::string& bytes, bool asEarlierText = false)
    {
        const auto* state = stateInterface();
        if (state == nullptr)
            return LV2_STATE_ERR_NO_FEATURE;
        // Kept in a member because the plug-in fetches the bytes through retrieveProperty while
        // restore runs.
        stateBytes = bytes;
        // Key and type must match what the plug-in asks for. Its current key goes with a chunk of
        // raw bytes, the earlier one with a string.
        offeredKey = urids.map (asEarlierText ? (std::string (lilv_node_as_uri (lilv_plugin_get_uri (plugin))) + ":StateString").c_str()
                                              : "https://veskaudio.com/lv2/state"); // the key the plug-in stores under
        offeredType = urids.map (asEarlierText ? LV2_ATOM__String : LV2_ATOM__Chunk);
        // The size of an atom string includes its closing zero, so the zero is made part of the
        // bytes.
        if (asEarlierText)
            stateBytes.push_back ('\0');
        const LV2_Feature* stateFeatures[] = { &mapFeature, nullptr };
        return state->restore (lilv_instance_get_handle (instance), retrieveProperty, this, 0, stateFeatures);
    }

    // The plug-in's one state property, or nothing.
    bool saveState (std::string& bytes)
    {
        const auto* state = stateInterface();
        if (state == nullptr)
            return false;
        // Emptied first, so that bytes from an earlier restore or save cannot be taken for this
        // one's.
        stateBytes.clear();
        const LV2_Feature* stateFeatures[] = { &mapFeature, nullptr };
        // storeProperty fills stateBytes during this call. bytes is written just on success, so a
        // failed save leaves the caller's string alone.
        if (state->save (lilv_instance_get_handle (instance), storeProperty, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                         stateFeatures) != LV2_STATE_SUCCESS)
            return false;
        bytes = stateBytes;
        return true;
    }

    void activate() { lilv_instance_activate (instance); }

    // Runs one block: audio in the host's channel buffers, settings sent first.
    void run (int frames)
    {
        prepareEvents();
        lilv_instance_run (instance, (uint32_t) frames);
    }

    // The same, counting what the plug-in's run does on this thread.
    audiothreadwatch::Counts runWatched (int frames)
    {
        // Events are prepared before counting starts, because building them can allocate and
        // clearing the notes frees memory. That work is the host's and must not count against the
        // plug-in.
        prepareEvents();
        audiothreadwatch::start();
        lilv_instance_run (instance, (uint32_t) frames);
        return audiothreadwatch::stop();
    }

    // index is the port's number in the plug-in, as setControlAt expects it, not a position among
    // the controls.
    struct ControlInput
    {
        uint32_t index;
        float minimum, maximum, defaultValue;
    };

    // Every control input with its range, as the bundle describes it.
    std::vector<ControlInput> controlInputs() const
    {
        const uint32_t count = lilv_plugin_get_num_ports (plugin);
        std::vector<float> minimum (count), maximum (count), defaults (count);
        // The library fills one entry per port, so the arrays cover all ports and not just the
        // controls. A limit that the bundle leaves out comes back as NaN.
        lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());
        LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        std::vector<ControlInput> inputs;
        for (uint32_t index = 0; index < count; ++index)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
            // Both classes are needed: a control output, such as a latency port, belongs to the
            // plug-in and must not be written by the host.
            if (lilv_port_is_a (plugin, port, controlClass) && lilv_port_is_a (plugin, port, inputClass))
                inputs.push_back ({ index, minimum[index], maximum[index], defaults[index] });
        }
        lilv_node_free (inputClass);
        lilv_node_free (controlClass);
        return inputs;
    }

    // Does no range check; the index must come from controlInputs.
    void setControlAt (uint32_t index, float value) { controlValues[index] = value; }

    LV2_Handle handle() const { return lilv_instance_get_handle (instance); }
    // Points into this Host, so it is valid just as long as the Host is.
    const LV2_Feature* urid() const { return &mapFeature; }

    // channel counts audio inputs in port order and is not a port number. The buffer holds the
    // block size given to instantiate.
    float* inputBuffer (int channel) { return audioIn[(size_t) channel].data(); }
    const float* outputBuffer (int channel) const { return audioOut[(size_t) channel].data(); }
    // The plug-in writes this value while it runs, so it means something from the first run on. It
    // is rounded to whole frames, and a plug-in without a latency port counts as 0.
    int latency() const { return latencyPort >= 0 ? (int) std::lround (controlValues[(size_t) latencyPort]) : 0; }

private:
    // Gives each known port its memory: a buffer per audio port, a slot in controlValues per
    // control port and one buffer per direction for atoms. The plug-in keeps these addresses, so
    // none of the containers may be resized later.
    bool connectPorts (std::string& error)
    {
        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* latencyDesignation = lilv_new_uri (world, LV2_CORE__latency);
        LilvNode* freeWheelingDesignation = lilv_new_uri (world, LV2_CORE__freeWheeling);
        LilvNode* designationPredicate = lilv_new_uri (world, LV2_CORE__designation);
        LilvNode* optionalProperty = lilv_new_uri (world, LV2_CORE__connectionOptional);

        const uint32_t count = lilv_plugin_get_num_ports (plugin);
        // One slot per port, audio ports included, so that a port number can be used directly as
        // the index.
        controlValues.assign (count, 0.0f);
        std::vector<float> defaults (count, 0.0f);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        // Neither direction can have more channels than there are ports, so the lists do not
        // regrow while ports point into them.
        audioIn.reserve (count);
        audioOut.reserve (count);
        bool ok = true;
        // A failure ends the loop through ok rather than by returning, so the nodes made above are
        // still freed below.
        for (uint32_t index = 0; index < count && ok; ++index)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
            const bool isInput = lilv_port_is_a (plugin, port, inputClass);
            if (lilv_port_is_a (plugin, port, audioClass))
            {
                auto& list = isInput ? audioIn : audioOut;
                list.emplace_back ((size_t) block, 0.0f);
                lilv_instance_connect_port (instance, index, list.back().data());
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                // A port without a default reports NaN, which would otherwise be fed to the
                // plug-in as a setting; it starts at 0 instead.
                controlValues[index] = std::isfinite (defaults[index]) ? defaults[index] : 0.0f;
                LilvNodes* designations = lilv_port_get_value (plugin, port, designationPredicate);
                LILV_FOREACH (nodes, it, designations)
                {
                    const LilvNode* designation = lilv_nodes_get (designations, it);
                    // Remembers which slot the plug-in reports its latency in; latency() reads it
                    // from there.
                    if (lilv_node_equals (designation, latencyDesignation))
                        latencyPort = (int) index;
                    // An offline render is free-wheeling, as a host's bounce is.
                    if (lilv_node_equals (designation, freeWheelingDesignation))
                        controlValues[index] = 1.0f;
                }
                lilv_nodes_free (designations);
                // Inputs and outputs alike are connected to their slot: the host writes the
                // former, the plug-in the latter.
                lilv_instance_connect_port (instance, index, &controlValues[index]);
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                // A buffer that is still empty means the direction has no atom port yet. A second
                // port in the same direction finds it filled and ends in the error below.
                if (isInput && atomInBuffer.empty())
                {
                    // 65536 bytes are 8192 words of 64 bits.
                    atomInBuffer.assign (atomCapacity / sizeof (std::uint64_t), 0);
                    lilv_instance_connect_port (instance, index, atomInBuffer.data());
                }
                else if (! isInput && atomOutBuffer.empty())
                {
                    atomOutBuffer.assign (atomCapacity / sizeof (std::uint64_t), 0);
                    lilv_instance_connect_port (instance, index, atomOutBuffer.data());
                }
                else
                {
                    error = "the plug-in has more than one atom port in a direction";
                    ok = false;
                }
            }
            else if (! lilv_port_has_property (plugin, port, optionalProperty))
            {
                // Reached just by ports that must be connected; an unknown port marked
                // connectionOptional is passed over.
                error = "port " + std::to_string (index) + " has a type this host does not know";
                ok = false;
            }
        }

        for (auto* node : { audioClass, controlClass, atomClass, inputClass, latencyDesignation, freeWheelingDesignation,
                            designationPredicate, optionalProperty })
            lilv_node_free (node);
        return ok;
    }

    // Must come before each run, because the plug-in overwrites the output atom and the input
    // events are good for one block.
    void prepareEvents()
    {
        writeEventSequence();
        if (! atomOutBuffer.empty())
        {
            std::memset (atomOutBuffer.data(), 0, atomOutBuffer.size() * sizeof (std::uint64_t));
            auto* out = reinterpret_cast<LV2_Atom*> (atomOutBuffer.data());
            // By LV2's convention the host announces the room in an output port as a chunk of that
            // size, and the plug-in replaces it with its own events. The header's 8 bytes are
            // taken off, leaving 65528.
            out->type = urids.map (LV2_ATOM__Chunk);
            out->size = (uint32_t) (atomOutBuffer.size() * sizeof (std::uint64_t) - sizeof (LV2_Atom));
        }
    }

    void writeEventSequence()
    {
        if (atomInBuffer.empty())
            return;
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.mapFeatureData);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomInBuffer.data()), atomCapacity);
        LV2_Atom_Forge_Frame sequence;
        // Written even when no note is waiting, so an empty sequence replaces the last block's
        // events and they are not played twice. Unit 0 means that times are in frames.
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& message : pendingNotes)
        {
            // The order is fixed by the format: time, atom header, then the body. The write pads
            // the 3 MIDI bytes to 8, so that the next event starts aligned.
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_atom (&forge, (uint32_t) message.size(), urids.map (LV2_MIDI__MidiEvent));
            lv2_atom_forge_write (&forge, message.data(), (uint32_t) message.size());
        }
        lv2_atom_forge_pop (&forge, &sequence);
        // Emptied here, so that a note reaches the plug-in in one block alone.
        pendingNotes.clear();
    }

    // Called by the plug-in during save. The key, type and flags are not looked at, and each call
    // replaces the bytes, so a plug-in with several properties would leave just its last.
    static LV2_State_Status storeProperty (LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t,
                                           uint32_t)
    {
        static_cast<Host*> (handle)->stateBytes.assign (static_cast<const char*> (value), size);
        return LV2_STATE_SUCCESS;
    }

    // Called by the plug-in during restore. Null for any other key tells it that the property was
    // not stored. The returned pointer leads into stateBytes, which must not change until restore
    // is done.
    static const void* retrieveProperty (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto* host = static_cast<Host*> (handle);
        if (key != host->offeredKey)
            return nullptr;
        *size = host->stateBytes.size();
        *type = host->offeredType;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return host->stateBytes.data();
    }

    // Size in bytes of both atom buffers, also announced to the plug-in as the sequence size.
    static constexpr size_t atomCapacity = 65536;

    LilvWorld* world;
    const LilvPlugin* plugin;
    LilvInstance* instance = nullptr;
    // The destructor's body frees the instance before any member goes, so the plug-in can still
    // reach this table and the buffers below while it shuts down.
    UridMap urids;
    int block = 512;
    // Members because the option entries hold their addresses. one is the smallest block length
    // announced.
    int32_t blockLength = 512, sequenceSize = 0, one = 1;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<float> controlValues;
    std::vector<std::uint64_t> atomInBuffer, atomOutBuffer; // 64-bit aligned, as atoms must be
    // -1 until connectPorts finds a port designated as latency.
    int latencyPort = -1;
    std::vector<std::vector<uint8_t>> pendingNotes;
    std::string stateBytes;
    LV2_URID offeredKey = 0, offeredType = 0;
};

// ok tells a file that cannot be opened from one that is empty, since both give an empty string.
std::string readBytes (const std::string& path, bool& ok)
{
    std::ifstream file (path, std::ios::binary);
    ok = static_cast<bool> (file);
    return std::string ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
}

// Runs the plug-in on silence at 48 kHz behind its UI, and prints what the UI did. The Host, the
// state and the options are all used by reference from the session's callbacks, so session.run has
// to finish inside this function, as it does.
int showUi (LilvWorld* world, const LilvPlugin* plugin, const Options& options)
{
    Host host (world, plugin);
    std::string error;
    if (! host.instantiate (48000.0, options.block, true, error))
        return fail (error);
    for (const auto& [id, value] : options.settings)
        if (! host.setControl (id, value))
            return fail ("the plug-in has no control port '" + id + "'");
    // Read before the window opens, so a missing file ends the command early.
    std::string state;
    if (! options.stateIn.empty())
    {
        bool ok = false;
        state = readBytes (options.stateIn, ok);
        if (! ok)
            return fail ("cannot read " + options.stateIn);
    }
    host.activate();

    UiSession session;
    session.world = world;
    session.plugin = plugin;
    session.instance = host.handle();
    session.mapFeature = host.urid();
    session.hasScale = options.hasUiScale;
    session.scale = options.uiScale;
    session.runBlock = [&]
    {
        // Inputs are cleared before each block, so the plug-in keeps hearing silence whatever the
        // buffers held before.
        for (int c = 0; c < host.inputChannels(); ++c)
            std::memset (host.inputBuffer (c), 0, (size_t) options.block * sizeof (float));
        host.run (options.block);
    };
    // An empty state file sets no callback, so nothing is restored and no state line is printed.
    if (! state.empty())
        session.halfway = [&]
        {
            const auto status = host.restoreState (state);
            // A refusal is printed and the session goes on; the exit code does not show it.
            std::printf ("state %s\n", status == LV2_STATE_SUCCESS ? "restored" : "refused");
        };
    if (! session.run (options.uiSnapshot, error))
        return fail (error);
    std::printf ("ui size %d %d\n", session.width, session.height);
    // Nine significant digits are enough to give back the exact float when the text is read again.
    for (const auto& write : session.writes)
        std::printf ("ui wrote %u %.9g\n", write.port, (double) write.value);
    return 0;
}

// Moves all controls, sends notes and varies the block length over 96 runs, adding up what the
// plug-in's run calls did on this thread. The totals are printed and the exit code is 0 whatever
// they are, so the caller has to read the text.
int checkAudioThread (LilvWorld* world, const LilvPlugin* plugin, const Options& options)
{
    Host host (world, plugin);
    std::string error;
    if (! host.instantiate (48000.0, options.block, options.bounds, error))
        return fail (error);
    // Placed after instantiation, so a plug-in that cannot be created still fails in a build that
    // cannot count.
    if (! audiothreadwatch::available())
    {
        std::printf ("unavailable\n");
        return 0;
    }
    const auto controls = host.controlInputs();
    host.activate();

    constexpr int runs = 96;
    // With the default block of 512 the cycle is 1, 0, 17, 512 and 257 frames. Its 5 steps and the
    // 9 control values below share no factor, so within 45 runs a control meets each value at each
    // length.
    const int lengths[] = { 1, 0, 17, options.block, options.block / 2 + 1 };
    audiothreadwatch::Counts total;
    std::string state;
    for (int run = 0; run < runs; ++run)
    {
        for (std::size_t k = 0; k < controls.size(); ++k)
        {
            const auto& c = controls[k];
            const float span = c.maximum - c.minimum;
            // For a range of 0 to 1 these are 0, 1, 0.37, 2, -1, NaN, the default, infinity and
            // 0.81. Adding k to the run number starts neighbouring controls at different steps, so
            // they do not all hit the same extreme together.
            const float values[] = { c.minimum, c.maximum, c.minimum + 0.37f * span, c.maximum + span,
                                     c.minimum - span, std::nanf (""), c.defaultValue, HUGE_VALF, c.minimum + 0.81f * span };
            host.setControlAt (c.index, values[(std::size_t) (run + (int) k) % std::size (values)]);
        }
        // Notes start at runs 0, 8, 16 and so on, with pitches 48, 56 and 64 in turn. Each is
        // released five runs later: run 13 takes 5 off again and so ends pitch 56 from run 8.
        if (run % 8 == 0)
            host.queueNote (48 + run % 24, true);
        if (run % 8 == 5)
            host.queueNote (48 + (run - 5) % 24, false);
        for (int c = 0; c < host.inputChannels(); ++c)
            for (int i = 0; i < options.block; ++i)
                host.inputBuffer (c)[i] = 0.5f * std::sin (0.05f * (float) (run * options.block + i));

        // A host saves and restores from other threads, between blocks here.
        if (run == runs / 2)
        {
            // Save and restore happen outside runWatched, so the memory and locks they use are not
            // counted. The instance stays active meanwhile.
            if (! host.saveState (state))
                return fail ("the plug-in stored no state");
            if (host.restoreState (state) != LV2_STATE_SUCCESS)
                return fail ("the plug-in refused its own state");
        }

        const auto counts = host.runWatched (lengths[(std::size_t) run % std::size (lengths)]);
        total.allocations += counts.allocations;
        total.locks += counts.locks;
        total.waits += counts.waits;
    }
    std::printf ("allocations %ld locks %ld waits %ld\n", total.allocations, total.locks, total.waits);
    return 0;
}

// Reads the whole input, runs it through the plug-in in fixed blocks, and writes as many frames as
// came in. Preset, settings and state are applied in that order before activation, so a --set
// overrides the preset's value for the same port.
int render (LilvWorld* world, const LilvPlugin* plugin, const Options& options)
{
    SF_INFO inInfo {};
    SNDFILE* in = sf_open (options.input.c_str(), SFM_READ, &inInfo);
    if (in == nullptr)
        return fail ("cannot read " + options.input + ": " + sf_strerror (nullptr));
    std::vector<float> interleaved ((size_t) inInfo.frames * (size_t) inInfo.channels);
    sf_readf_float (in, interleaved.data(), inInfo.frames);
    sf_close (in);

    Host host (world, plugin);
    std::string error;
    // The plug-in runs at the file's own rate, as nothing here resamples.
    if (! host.instantiate ((double) inInfo.samplerate, options.block, options.bounds, error))
        return fail (error);
    if (! options.preset.empty() && ! host.applyPreset (options.preset, error))
        return fail (error);
    for (const auto& [id, value] : options.settings)
        if (! host.setControl (id, value))
            return fail ("the plug-in has no control port '" + id + "'");
    if (! options.stateIn.empty())
    {
        bool ok = false;
        const auto bytes = readBytes (options.stateIn, ok);
        if (! ok)
            return fail ("cannot read " + options.stateIn);
        const auto status = host.restoreState (bytes, options.earlierState);
        // A refused state is reported on standard output, but the render goes on and can still
        // succeed.
        std::printf ("state %s\n", status == LV2_STATE_SUCCESS ? "restored" : "refused");
    }
    // Queued before the loop, so the note starts with the first block.
    if (options.note >= 0)
        host.queueNote (options.note, true);
    host.activate();

    const int outChannels = host.outputChannels();
    std::vector<float> rendered;
    const sf_count_t frames = inInfo.frames;
    // -1 means not known yet: the plug-in reports its latency by running.
    int latency = -1;
    // The first block runs in any case, even for an empty input; after that the loop goes on until
    // input and latency are both covered. With 1000 frames, a block of 512 and a latency of 100,
    // blocks start at 0, 512 and 1024 and give 1536 frames, enough for the 1100 needed.
    for (sf_count_t start = 0; latency < 0 || start < frames + latency; start += options.block)
    {
        // True for the one block that holds the middle frame, and the note ends at that block's
        // start. With 4800 frames and a block of 512 the middle is 2400, so the note-off goes out
        // with the block at 2048.
        if (options.note >= 0 && start <= frames / 2 && start + options.block > frames / 2)
            host.queueNote (options.note, false);
        for (int c = 0; c < host.inputChannels(); ++c)
            for (int i = 0; i < options.block; ++i)
            {
                const sf_count_t frame = start + i;
                // When the plug-in has more inputs than the file has channels, the last channel is
                // repeated, so a mono file feeds both sides of a stereo plug-in.
                const int source = std::min (c, inInfo.channels - 1);
                // Past the end of the file the plug-in gets silence, which pushes the delayed end
                // of the sound out.
                host.inputBuffer (c)[i] = frame < frames ? interleaved[(size_t) (frame * inInfo.channels + source)] : 0.0f;
            }
        host.run (options.block);
        // Read once, after the first block has filled the port; a later change of latency is not
        // followed.
        if (latency < 0)
            latency = host.latency();
        // Frames outside, channels inside: this gives the interleaved order that libsndfile
        // writes.
        for (int i = 0; i < options.block; ++i)
            for (int c = 0; c < outChannels; ++c)
                rendered.push_back (host.outputBuffer (c)[i]);
    }

    // Saved after the last block, so the state holds whatever the run itself changed.
    if (! options.stateOut.empty())
    {
        std::string bytes;
        if (! host.saveState (bytes))
            return fail ("the plug-in stored no state");
        std::ofstream file (options.stateOut, std::ios::binary | std::ios::trunc);
        file << bytes;
        if (! file)
            return fail ("cannot write " + options.stateOut);
    }

    SF_INFO outInfo {};
    outInfo.samplerate = inInfo.samplerate;
    outInfo.channels = outChannels;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open (options.output.c_str(), SFM_WRITE, &outInfo);
    if (out == nullptr)
        return fail ("cannot write " + options.output + ": " + sf_strerror (nullptr));
    // Skips the latency in whole frames, so 64 frames of stereo are 128 floats. The loop above has
    // rendered at least frames + latency, so the read stays inside the buffer.
    sf_writef_float (out, rendered.data() + (size_t) latency * (size_t) outChannels, frames);
    sf_close (out);
    return 0;
}
} // namespace

// Finds the plug-in by its URI and hands it to one mode, tried in the order UI snapshot,
// audio-thread check, latency, plain render. Later failures go through result rather than an early
// return, so the world is freed on each path once it exists.
int main (int argc, char** argv)
{
    Options options;
    std::string error;
    if (! parseArguments (argc, argv, options, error))
        return fail (error.empty() ? "bad arguments" : error);

    LilvWorld* world = lilv_world_new();
    // Without a named bundle the library loads all that it finds on the system's LV2 path.
    if (options.bundle.empty())
        lilv_world_load_all (world);
    else
    {
        std::string path = options.bundle;
        // A bundle's URI names a folder and has to end in a slash, or the files inside would not
        // resolve against it.
        if (path.back() != '/')
            path += '/';
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, path.c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
    }

    LilvNode* uri = lilv_new_uri (world, options.uri.c_str());
    // The plug-in belongs to the world and is not freed separately. The search node is ours and
    // can go right after the lookup.
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    lilv_node_free (uri);
    int result = 0;
    if (plugin == nullptr)
        result = fail ("no LV2 plug-in " + options.uri);
    else if (! options.uiSnapshot.empty())
        result = showUi (world, plugin, options);
    else if (options.audioThreadCheck)
        result = checkAudioThread (world, plugin, options);
    else if (options.latencyOnly)
    {
        // Lives in this block, so its instance is released before the world is freed below.
        Host host (world, plugin);
        if (! host.instantiate (options.latencyRate, options.block, options.bounds, error))
            result = fail (error);
        else
        {
            host.activate();
            // One block is run because the plug-in fills its latency port while running; the input
            // buffers still hold their initial silence.
            host.run (options.block);
            std::printf ("%d\n", host.latency());
        }
    }
    else
        result = render (world, plugin, options);
    lilv_world_free (world);
    return result;
}
