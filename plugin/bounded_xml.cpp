#include "plugin/bounded_xml.h"

#include <algorithm>
#include <cstring>

namespace veskplugin
{

namespace
{
constexpr std::uint32_t binaryXmlMagic = 0x21324356; // "VC2!"

// Finds the end of a construct (comment, section, instruction) from position i;
// returns the position just past it, or 0 when the text ends first.
std::size_t skipPast (const char* text, std::size_t length, std::size_t i, const char* terminator)
{
    const std::size_t n = std::strlen (terminator);
    for (; i + n <= length; ++i)
        if (std::memcmp (text + i, terminator, n) == 0)
            return i + n;
    return 0;
}

bool startsWith (const char* text, std::size_t length, std::size_t i, const char* prefix)
{
    const std::size_t n = std::strlen (prefix);
    return i + n <= length && std::memcmp (text + i, prefix, n) == 0;
}
} // namespace

bool isWithinXmlLimits (const char* text, std::size_t length, const XmlLimits& limits)
{
    if (text == nullptr)
        return false;
    length = (std::size_t) (std::find (text, text + length, '\0') - text);
    if (length > limits.maxBytes)
        return false;
    // JUCE's text walks a broken multi-byte sequence past the end of its buffer
    // (a lead byte swallows the terminator), and the parser with it. Our states are
    // always valid UTF-8.
    if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
        return false;

    int depth = 0, elements = 0;
    std::size_t i = 0;
    while (i < length)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        if (startsWith (text, length, i, "<!--"))
            i = skipPast (text, length, i + 4, "-->");
        else if (startsWith (text, length, i, "<![CDATA["))
            i = skipPast (text, length, i + 9, "]]>");
        else if (startsWith (text, length, i, "<?"))
            i = skipPast (text, length, i + 2, "?>");
        else if (startsWith (text, length, i, "<!"))
            return false; // document types may define entities; ours never carry one
        else if (startsWith (text, length, i, "</"))
        {
            if (--depth < 0)
                return false;
            i = skipPast (text, length, i + 2, ">");
        }
        else
        {
            // A start tag: the parser descends one level unless it closes itself.
            if (++elements > limits.maxElements || ++depth > limits.maxDepth)
                return false;
            for (++i;; ++i)
            {
                if (i >= length || text[i] == '<')
                    return false;
                if (text[i] == '"' || text[i] == '\'')
                {
                    const char quote[2] = { text[i], 0 };
                    i = skipPast (text, length, i + 1, quote);
                    if (i == 0)
                        return false;
                    --i;
                }
                else if (text[i] == '/' && i + 1 < length && text[i + 1] == '>')
                {
                    --depth;
                    i += 2;
                    break;
                }
                else if (text[i] == '>')
                {
                    ++i;
                    break;
                }
            }
        }

        if (i == 0)
            return false; // an unterminated comment, section, instruction or close tag
    }
    return true;
}

std::unique_ptr<juce::XmlElement> unwrapBoundedXml (const void* data, std::size_t size, const XmlLimits& limits)
{
    if (data == nullptr || size <= 8)
        return nullptr;
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return nullptr;

    const std::size_t declared = juce::ByteOrder::littleEndianInt (bytes + 4);
    const std::size_t length = std::min (declared, size - 8);
    if (length == 0 || length > limits.maxBytes || ! isWithinXmlLimits (bytes + 8, length, limits))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) length));
}

} // namespace veskplugin
