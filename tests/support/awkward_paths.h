#pragma once

#include <juce_core/juce_core.h>

namespace vesktest
{
// The end of the name of every scratch folder the file tests write into: spaces and
// characters outside ASCII, as users' own folders often have. On Windows a path like
// this survives only the wide-character file and process calls.
inline juce::String awkwardName()
{
    return juce::CharPointer_UTF8 (" Vesk t\xc3\xa9st \xe2\x9c\x93 \xe8\xa9\xa6\xe9\xa8\x93");
}
} // namespace vesktest
