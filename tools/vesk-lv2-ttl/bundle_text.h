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

// The UI's URI: the plug-in's, followed by ":UI".
std::string uiUri (const std::string& pluginUri);

} // namespace vesklv2
