#pragma once

#include <string>

// The Turtle description of one product's LV2 bundle, from the catalogue alone.
namespace vesklv2
{

struct BundleIdentity
{
    int productId = 48;
    std::string uri;     // the plug-in's URI
    std::string binary;  // file name of the module inside the bundle
    int minorVersion = 0;
    int microVersion = 0;
};

std::string manifestText (const BundleIdentity& identity);
std::string pluginText (const BundleIdentity& identity); // dsp.ttl
std::string uiText (const BundleIdentity& identity);     // ui.ttl
// presets.ttl: "Default" and the factory bank, as the VST3 build lists its programs.
std::string presetsText (const BundleIdentity& identity);

// A preset's URI: the plug-in's, then "/preset/" and the name in lower case with
// runs of other characters as one "-" ("Dub Echo" gives .../preset/dub-echo).
std::string presetUri (const std::string& pluginUri, const std::string& name);

// The UI's URI: the plug-in's, followed by ":UI".
std::string uiUri (const std::string& pluginUri);

} // namespace vesklv2
