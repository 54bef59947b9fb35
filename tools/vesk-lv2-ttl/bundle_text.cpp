/*
 * Builds the Turtle text of one product's LV2 bundle in memory; main.cpp puts the strings on disk.
 * The catalogue supplies names, ranges, styles and presets, and portLayoutOf supplies the port
 * numbers. The documents refer to one another by URI, so they take the plug-in's URI from the same
 * BundleIdentity and form the others through uiUri and presetUri. The port writers append to one
 * shared stream, so the order of the calls is the order of the text. A preset finds its ports by
 * symbol, which pluginText and presetsText both take from the parameter's id.
 */
#include "bundle_text.h"

#include "catalog/factory_presets.h"
#include "catalog/parameter_style.h"
#include "catalog/product_descriptor.h"
#include "catalog/product_kind.h"
#include "plugin/lv2/port_layout.h"

#include <charconv>
#include <cstring>
#include <sstream>

namespace vesklv2
{
namespace
{
using vesksuite::ProductKind;

// Used by pluginText alone; the other documents declare shorter lists of their own. A prefix that
// a port writer uses has to be declared here, or a Turtle parser rejects dsp.ttl.
const char* const prefixes = "@prefix atom:   <http://lv2plug.in/ns/ext/atom#> .\n"
                             "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix midi:   <http://lv2plug.in/ns/ext/midi#> .\n"
                             "@prefix opts:   <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix bufsz:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                             "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n\n";

// The project record that carries the maintainer: the suite, not each plug-in.
constexpr const char* projectUri = "https://veskaudio.com/lv2";

struct KindClass
{
    ProductKind kind;
    const char* lv2Class;
};

// A kind without a row is allowed: the plug-in is then described as a plain lv2:Plugin.
const KindClass kindClasses[] = {
    { ProductKind::compressor, "lv2:CompressorPlugin" }, { ProductKind::limiter, "lv2:LimiterPlugin" },
    { ProductKind::gate, "lv2:GatePlugin" },             { ProductKind::dynamics, "lv2:DynamicsPlugin" },
    { ProductKind::equaliser, "lv2:EQPlugin" },          { ProductKind::filter, "lv2:FilterPlugin" },
    { ProductKind::distortion, "lv2:DistortionPlugin" }, { ProductKind::simulator, "lv2:SimulatorPlugin" },
    { ProductKind::pitch, "lv2:PitchPlugin" },           { ProductKind::reverb, "lv2:ReverbPlugin" },
    { ProductKind::delay, "lv2:DelayPlugin" },           { ProductKind::chorus, "lv2:ChorusPlugin" },
    { ProductKind::flanger, "lv2:FlangerPlugin" },       { ProductKind::phaser, "lv2:PhaserPlugin" },
    { ProductKind::modulator, "lv2:ModulatorPlugin" },   { ProductKind::spatial, "lv2:SpatialPlugin" },
    { ProductKind::instrument, "lv2:InstrumentPlugin" },
};

const char* lv2ClassOf (int productId)
{
    const auto kind = vesksuite::productKindOf (productId);
    for (const auto& row : kindClasses)
        if (row.kind == kind)
            return row.lv2Class;
    // Null tells pluginText to leave out the second class.
    return nullptr;
}

// The catalogue's units as LV2 knows them; the rest are described in place.
struct UnitRow
{
    // Compared byte for byte with the catalogue's unit, so case counts: "dB" matches and "db"
    // would not.
    const char* unit;
    const char* lv2Unit;      // a unit of the units extension, or null
    const char* label;        // for a unit described in place
};

// Each row fills either lv2Unit or label. A row with neither would hand a null label to quoted.
// "%" has to stay mapped to units:pc: described in place, its render text would be "%f %", which
// leaves a stray percent sign in a format string.
const UnitRow unitRows[] = {
    { "dB", "units:db", nullptr },   { "Hz", "units:hz", nullptr },     { "s", "units:s", nullptr },
    { "ms", "units:ms", nullptr },   { "%", "units:pc", nullptr },      { "st", "units:semitone12TET", nullptr },
    { "cent", "units:cent", nullptr }, { "oct", "units:oct", nullptr }, { "deg", "units:degree", nullptr },
    { "Q", nullptr, "quality factor" }, { "rad", nullptr, "radians" }, { ":1", nullptr, "ratio" },
    { "x", nullptr, "times" },       { "ips", nullptr, "inches per second" },
};

// Turtle string literal: quotes and backslashes escaped.
std::string quoted (const char* text)
{
    // The loop reads through the pointer at once, so text must not be null. Empty text gives a
    // literal of just the two quotes.
    std::string out = "\"";
    for (const char* c = text; *c != 0; ++c)
    {
        // The backslash goes in before the character it escapes, so the three characters 5"x
        // become 5\"x between the outer quotes.
        if (*c == '"' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out + "\"";
}

// The shortest decimal that reads back as the same float, so that a host parsing
// the description gets the catalogue's value exactly.
std::string number (float value)
{
    char text[32];
    // Without a precision argument to_chars picks the shortest form that reads back exactly, and
    // it ignores the locale, so the decimal sign stays a point. 0.35f gives 0.35 and 1000000 gives
    // 1e+06, which Turtle also reads as a number. No float needs 32 characters in this form, and
    // as no terminator is written the string is built from the two pointers.
    const auto result = std::to_chars (text, text + sizeof (text), value);
    std::string out (text, result.ptr);
    // Negative zero equals zero as a value, but to_chars keeps its sign.
    if (out == "-0")
        out = "0";
    return out;
}

// Continues a port that is already open: the text starts with " ;", so another property must have
// been written just before it.
void writeUnit (std::ostream& out, const char* unit)
{
    // A parameter without a unit gets no units:unit at all.
    if (unit == nullptr || *unit == 0)
        return;
    for (const auto& row : unitRows)
        if (std::strcmp (row.unit, unit) == 0)
        {
            // A unit the extension knows is only named. Any other becomes a nested node with its
            // label, symbol and a printf-style render text, so "x" gives the label "times" and
            // renders as "%f x".
            if (row.lv2Unit != nullptr)
                out << " ;\n        units:unit " << row.lv2Unit;
            else
                out << " ;\n        units:unit [\n            a units:Unit ;\n            rdfs:label " << quoted (row.label)
                    << " ;\n            units:symbol " << quoted (unit) << " ;\n            units:render "
                    << quoted ((std::string ("%f ") + unit).c_str()) << "\n        ]";
            return;
        }
    // A unit with no row is still described, with its symbol doubling as the label, so a new
    // catalogue unit works before anyone adds it to the table.
    out << " ;\n        units:unit [\n            a units:Unit ;\n            rdfs:label " << quoted (unit)
        << " ;\n            units:symbol " << quoted (unit) << " ;\n            units:render "
        << quoted ((std::string ("%f ") + unit).c_str()) << "\n        ]";
}

// Writes one bracketed port node. The optional parts each begin with " ;" and the bracket closes
// at the very end, so new properties belong between the two.
void writeParameterPort (std::ostream& out, int productId, int index, const vesksuite::ParameterSpec& spec)
{
    // The symbol is the parameter's id, the same text presetsText writes. Changing one side alone
    // would leave the presets pointing at ports that do not exist.
    out << "[\n        a lv2:InputPort , lv2:ControlPort ;\n        lv2:index " << index << " ;\n        lv2:symbol "
        << quoted (spec.id) << " ;\n        lv2:name " << quoted (spec.name) << " ;\n        lv2:default "
        << number (spec.defaultValue) << " ;\n        lv2:minimum " << number (spec.minimum)
        << " ;\n        lv2:maximum " << number (spec.maximum);
    writeUnit (out, spec.unit);

    const auto style = vesksuite::parameterStyleOf (productId, spec);
    // Matters only to parameters whose style is neither named nor count, since those branches are
    // tested first. A range in "s" stays linear.
    const bool hzOrMs = std::strcmp (spec.unit, "Hz") == 0 || std::strcmp (spec.unit, "ms") == 0;
    if (style.style == vesksuite::ValueStyle::named)
    {
        const std::string labels = style.labels;
        // Only the exact pair "Off|On" over 0 to 1 becomes a switch. Two other names, such as
        // "Soft|Hard", stay an enumeration so that a host shows the words.
        const bool toggle = labels == "Off|On" && spec.minimum == 0.0f && spec.maximum == 1.0f;
        out << " ;\n        lv2:portProperty " << (toggle ? "lv2:toggled" : "lv2:integer , lv2:enumeration");
        std::size_t from = 0;
        // Labels are split at each bar and numbered upwards from the minimum in steps of one.
        // "Off|Low|High" with minimum 0 gives Off 0, Low 1 and High 2.
        for (float value = spec.minimum; from <= labels.size(); value += 1.0f)
        {
            // After the last label find returns npos, which min turns into the string's length. In
            // "Off|Low|High", 12 characters long, the last label runs from 8 to 12, from then
            // becomes 13 and the loop ends.
            const auto bar = std::min (labels.find ('|', from), labels.size());
            out << " ;\n        lv2:scalePoint [ rdfs:label " << quoted (labels.substr (from, bar - from).c_str())
                << " ; rdf:value " << number (value) << " ]";
            from = bar + 1;
        }
    }
    else if (style.style == vesksuite::ValueStyle::count)
        out << " ;\n        lv2:portProperty lv2:integer";
    else if (hzOrMs && spec.minimum > 0.0f)
        // A frequency or time range that starts above zero reads best on a log scale.
        out << " ;\n        lv2:portProperty pprops:logarithmic";
    out << "\n    ]";
}

// The index is the port's number within the whole plug-in, while channel counts within the inputs
// or the outputs. The second output has index firstAudioOutput + 1 but channel 1, and is named
// "Output R".
void writeAudioPort (std::ostream& out, int index, bool input, int channel)
{
    out << "[\n        a lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n        lv2:index " << index
        << " ;\n        lv2:symbol " << quoted ((input ? audioInputSymbols : audioOutputSymbols)[channel])
        << " ;\n        lv2:name " << quoted ((std::string (input ? "Input " : "Output ") + (channel == 0 ? "L" : "R")).c_str())
        << "\n    ]";
}
} // namespace

// manifestText, pluginText and uiText all name the UI through this function; a different spelling
// in one of them would cut the link between the plug-in and its UI.
std::string uiUri (const std::string& pluginUri)
{
    return pluginUri + ":UI";
}

namespace
{
// "Default" with the catalogue's values, then the bank, as the programs are listed.
std::vector<vesksuite::FactoryPreset> presetsOf (int productId)
{
    const auto descriptor = vesksuite::describeProduct (productId);
    vesksuite::FactoryPreset defaults { "Default", {} };
    // Values are stored in the descriptor's parameter order. presetsText reads them back by that
    // same index, so a bank preset needs a value for every parameter too.
    for (int k = 0; k < descriptor.parameterCount; ++k)
        defaults.values.push_back (descriptor.parameters[k].defaultValue);
    std::vector<vesksuite::FactoryPreset> all { defaults };
    const auto& bank = vesksuite::factoryPresets (productId);
    all.insert (all.end(), bank.begin(), bank.end());
    return all;
}
} // namespace

// The slug keeps only lower-case ASCII letters, digits and dashes, so names that differ just in
// case or punctuation share a URI: "Dub Echo" and "Dub-Echo" both give dub-echo. Names within one
// product must differ by more than that.
std::string presetUri (const std::string& pluginUri, const std::string& name)
{
    std::string slug;
    for (const char c : name)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (plain || (c >= 'A' && c <= 'Z'))
            slug += plain ? c : static_cast<char> (c - 'A' + 'a');
        else if (! slug.empty() && slug.back() != '-')
            slug += '-';
    }
    // A name that ends in punctuation leaves one dash behind: "Wide! (Soft)" first becomes
    // wide-soft- and then wide-soft.
    while (! slug.empty() && slug.back() == '-')
        slug.pop_back();
    return pluginUri + "/preset/" + slug;
}

std::string presetsText (const BundleIdentity& identity)
{
    const auto descriptor = vesksuite::describeProduct (identity.productId);
    std::ostringstream out;
    out << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
    // The same list in the same order as in manifestText, so each preset announced there has its
    // values here.
    for (const auto& preset : presetsOf (identity.productId))
    {
        out << "\n<" << presetUri (identity.uri, preset.name) << ">\n    a pset:Preset ;\n    lv2:appliesTo <"
            << identity.uri << "> ;\n    rdfs:label " << quoted (preset.name.c_str()) << " ;\n    lv2:port ";
        // Ports are named by symbol and not by index, so a preset does not depend on the port
        // numbering.
        for (int k = 0; k < descriptor.parameterCount; ++k)
            out << (k == 0 ? "" : " , ") << "[\n        lv2:symbol " << quoted (descriptor.parameters[k].id)
                << " ;\n        pset:value " << number (preset.values[(std::size_t) k]) << "\n    ]";
        out << " .\n";
    }
    return out.str();
}

// A host reads the manifest first and follows rdfs:seeAlso for the rest, so this text holds only
// what it needs to list the plug-in, its UI and its presets. Both the plug-in and the UI name the
// same binary.
std::string manifestText (const BundleIdentity& identity)
{
    std::ostringstream out;
    out << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n"
        << "<" << identity.uri << ">\n    a lv2:Plugin ;\n    lv2:binary <" << identity.binary
        << "> ;\n    rdfs:seeAlso <dsp.ttl> .\n\n"
        << "<" << uiUri (identity.uri) << ">\n    a ui:X11UI ;\n    lv2:binary <" << identity.binary
        << "> ;\n    rdfs:seeAlso <ui.ttl> .\n";
    // Only the label and the target plug-in go here; the values stay in presets.ttl until a host
    // wants them.
    for (const auto& preset : presetsOf (identity.productId))
        out << "\n<" << presetUri (identity.uri, preset.name) << ">\n    a <http://lv2plug.in/ns/ext/presets#Preset> ;\n"
            << "    lv2:appliesTo <" << identity.uri << "> ;\n    rdfs:label " << quoted (preset.name.c_str())
            << " ;\n    rdfs:seeAlso <presets.ttl> .\n";
    return out.str();
}

std::string pluginText (const BundleIdentity& identity)
{
    const int id = identity.productId;
    const auto descriptor = vesksuite::describeProduct (id);
    const auto ports = portLayoutOf (id);
    // A negative MIDI port number means the product has none. This decides both whether urid:map
    // is required and whether the MIDI port is written.
    const bool instrument = ports.midiInput >= 0;

    std::ostringstream out;
    out << prefixes;
    out << "<" << identity.uri << ">\n    a lv2:Plugin";
    if (const char* kindClass = lv2ClassOf (id))
        out << " , " << kindClass;
    out << " ;\n    doap:name " << quoted ((std::string ("Vesk ") + descriptor.name).c_str())
        << " ;\n    rdfs:comment " << quoted (descriptor.description) << " ;\n    lv2:project <" << projectUri
        << "> ;\n    lv2:minorVersion " << identity.minorVersion << " ;\n    lv2:microVersion " << identity.microVersion
        << " ;\n";
    // Parameters need no URIDs; the state and MIDI do. An effect still runs in a
    // host that maps nothing, it only cannot store its state there.
    out << "    lv2:" << (instrument ? "requiredFeature" : "optionalFeature") << " urid:map ;\n"
        << "    lv2:optionalFeature opts:options , lv2:hardRTCapable ;\n"
        << "    opts:supportedOption bufsz:maxBlockLength ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    ui:ui <" << uiUri (identity.uri) << "> ;\n";

    out << "    lv2:port ";
    bool first = true;
    // Writes the comma between ports and hands back the stream, so each port must ask for it
    // exactly once. The flag lets a product without audio inputs start its list with an output.
    const auto next = [&]() -> std::ostream&
    {
        if (! first)
            out << " , ";
        first = false;
        return out;
    };
    // The text need not follow the port numbers, because a host goes by lv2:index. The indices
    // come from portLayoutOf, which keeps the numbering in one place.
    for (int c = 0; c < ports.audioInputs; ++c)
        writeAudioPort (next(), c, true, c);
    // The two outputs are written for every product, while the number of inputs follows the
    // layout.
    for (int c = 0; c < 2; ++c)
        writeAudioPort (next(), ports.firstAudioOutput + c, false, c);
    for (int n = 0; n < ports.parameterCount; ++n)
        writeParameterPort (next(), id, ports.firstParameter + n, descriptor.parameters[n]);

    // The lv2:enabled designation lets a host use this port as its own bypass switch. The default
    // of 1 keeps the plug-in processing when the host never touches it.
    next() << "[\n        a lv2:InputPort , lv2:ControlPort ;\n        lv2:index " << ports.enable
           << " ;\n        lv2:symbol \"" << enableSymbol << "\" ;\n        lv2:name \"Enable\" ;\n"
           << "        lv2:default 1 ;\n        lv2:minimum 0 ;\n        lv2:maximum 1 ;\n"
           << "        lv2:designation lv2:enabled ;\n        lv2:portProperty lv2:toggled\n    ]";
    // An output the plug-in writes and the host reads, in frames, to compensate for the delay;
    // hence no default.
    next() << "[\n        a lv2:OutputPort , lv2:ControlPort ;\n        lv2:index " << ports.latency
           << " ;\n        lv2:symbol \"" << latencySymbol << "\" ;\n        lv2:name \"Latency\" ;\n"
           << "        lv2:minimum 0 ;\n        lv2:maximum 192000 ;\n        units:unit units:frame ;\n"
           << "        lv2:designation lv2:latency ;\n        lv2:portProperty lv2:integer , pprops:notOnGUI\n    ]";
    if (instrument)
        next() << "[\n        a lv2:InputPort , atom:AtomPort ;\n        lv2:index " << ports.midiInput
               << " ;\n        lv2:symbol \"" << midiInputSymbol << "\" ;\n        lv2:name \"MIDI In\" ;\n"
               << "        atom:bufferType atom:Sequence ;\n        atom:supports midi:MidiEvent ;\n"
               << "        lv2:designation lv2:control\n    ]";
    // Marked connectionOptional, so a host may leave this port unconnected.
    next() << "[\n        a lv2:InputPort , lv2:ControlPort ;\n        lv2:index " << ports.freeWheeling
           << " ;\n        lv2:symbol \"" << freeWheelingSymbol << "\" ;\n        lv2:name \"Freewheeling\" ;\n"
           << "        lv2:default 0 ;\n        lv2:minimum 0 ;\n        lv2:maximum 1 ;\n"
           << "        lv2:designation lv2:freeWheeling ;\n"
           << "        lv2:portProperty lv2:toggled , lv2:connectionOptional , pprops:notOnGUI\n    ]";
    // The full stop ends the plug-in's statement. The project that follows is a subject of its
    // own, tied to the plug-in by projectUri.
    out << " .\n\n";

    out << "<" << projectUri << ">\n    a doap:Project ;\n    doap:name \"Vesk suite\" ;\n"
        << "    doap:homepage <https://veskaudio.com> ;\n"
        << "    doap:maintainer [\n        a foaf:Person ;\n        foaf:name \"Vesk Audio\" ;\n"
        << "        foaf:homepage <https://veskaudio.com>\n    ] .\n";
    return out.str();
}

// The host must offer a parent window and access to the plug-in's instance, or it may not open
// this UI. Resize, idle calls and options are optional on the host's side, while lv2:extensionData
// states what the UI itself provides.
std::string uiText (const BundleIdentity& identity)
{
    std::ostringstream out;
    out << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
           "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n"
        << "<" << uiUri (identity.uri) << ">\n    a ui:X11UI ;\n"
        << "    lv2:requiredFeature ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "    lv2:optionalFeature ui:resize , ui:idleInterface , opts:options ;\n"
        << "    opts:supportedOption ui:scaleFactor ;\n"
        << "    lv2:extensionData ui:idleInterface , ui:resize .\n";
    return out.str();
}

} // namespace vesklv2
