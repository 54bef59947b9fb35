#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace veskplugin
{

// Limits on XML that comes from outside (host state, preset files, the render
// tool's state files). JUCE's parser recurses once per nesting level and its
// trees grow slowly with depth, so hostile text must be refused before it
// reaches the parser. Our own states are a few kilobytes, two levels deep and
// hold one element per parameter: these limits leave them ample room.
struct XmlLimits
{
    std::size_t maxBytes;
    int maxDepth;
    int maxElements;
};

inline constexpr XmlLimits stateXmlLimits { 256 * 1024, 8, 512 };

// Checks the text in one pass without recursion: its size, that it is valid UTF-8,
// the nesting depth of its elements and their number. Only the plain XML our
// writer produces passes: anything the parser would read differently from this
// walk, or cannot get out of, is refused (a document type, an instruction after
// the root has begun, an entity other than the five named ones or a character
// reference, an attribute without quotes, a bracket that opens no tag, anything
// left unterminated). What follows the root element is never parsed and not
// checked. The text ends at its first zero byte, as it does for the parser.
bool isWithinXmlLimits (const char* text, std::size_t length, const XmlLimits& limits);

// Unwraps JUCE's binary XML wrapper (the magic "VC2!", a 32-bit little-endian
// length, the text) and parses the text only when it is within the limits.
// Returns nothing for anything else.
std::unique_ptr<juce::XmlElement> unwrapBoundedXml (const void* data, std::size_t size, const XmlLimits& limits);

} // namespace veskplugin
