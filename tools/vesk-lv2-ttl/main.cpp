// vesk-lv2-ttl: writes the description of one product's LV2 bundle.
//
//   vesk-lv2-ttl ID URI BINARY VERSION OUTDIR
//
// ID is the product id, URI the plug-in's URI, BINARY the module's file name inside
// the bundle, VERSION the suite's version (major.minor.micro). Writes manifest.ttl,
// dsp.ttl, ui.ttl and presets.ttl into OUTDIR, which must exist.

#include "bundle_text.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
bool writeFile (const std::string& path, const std::string& text)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool> (file);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 6)
    {
        std::fprintf (stderr, "usage: vesk-lv2-ttl ID URI BINARY VERSION OUTDIR\n");
        return 2;
    }
    vesklv2::BundleIdentity identity;
    identity.productId = std::atoi (argv[1]);
    identity.uri = argv[2];
    identity.binary = argv[3];
    int major = 0;
    if (std::sscanf (argv[4], "%d.%d.%d", &major, &identity.minorVersion, &identity.microVersion) != 3)
    {
        std::fprintf (stderr, "vesk-lv2-ttl: the version must read major.minor.micro, not '%s'\n", argv[4]);
        return 2;
    }
    const std::string dir = argv[5];
    const bool written = writeFile (dir + "/manifest.ttl", vesklv2::manifestText (identity))
                      && writeFile (dir + "/dsp.ttl", vesklv2::pluginText (identity))
                      && writeFile (dir + "/ui.ttl", vesklv2::uiText (identity))
                      && writeFile (dir + "/presets.ttl", vesklv2::presetsText (identity));
    if (! written)
    {
        std::fprintf (stderr, "vesk-lv2-ttl: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
