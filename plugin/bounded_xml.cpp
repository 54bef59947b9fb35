#include "plugin/bounded_xml.h"

#include <algorithm>
#include <cstring>

namespace veskplugin
{

namespace
{
constexpr std::uint32_t binaryXmlMagic = 0x21324356; // "VC2!"

bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The ASCII characters the parser takes into a tag or attribute name.
bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

// Walks the text the way JUCE's parser will, but accepts only the plain form of
// XML that our own writer produces, and every construct's end is found by a
// forward search, so the walk is linear and never recurses. Whatever it accepts
// the parser reads with the same nesting, which is what the limits are about.
class Scan
{
public:
    Scan (const char* t, std::size_t n, const XmlLimits& l) : text (t), length (n), limits (l) {}

    bool document()
    {
        // Before the root: white space, comments and processing instructions (the
        // XML declaration among them). The parser skips an instruction only here;
        // inside an element one followed by text makes it go round for ever.
        for (;;)
        {
            skipSpaces();
            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else
                break;
        }
        if (i == length)
            return true; // nothing to parse: the parser finds no element either
        if (! startTag())
            return false;
        while (depth > 0)
            if (! content())
                return false;
        // The parser stops at the end of the root element and never reads what follows.
        return true;
    }

private:
    const char* text;
    std::size_t length;
    const XmlLimits& limits;
    std::size_t i = 0;
    int depth = 0, elements = 0;

    bool startsWith (const char* prefix) const
    {
        const std::size_t n = std::strlen (prefix);
        return i + n <= length && std::memcmp (text + i, prefix, n) == 0;
    }

    // Moves past the next occurrence of the terminator, searching from just after
    // the opener, as the parser does (so "<!-->" opens a comment and does not close it).
    bool skipPast (std::size_t openerLength, const char* terminator)
    {
        const std::size_t n = std::strlen (terminator);
        const char* end = text + length;
        const char* found = std::search (text + std::min (length, i + openerLength), end, terminator, terminator + n);
        if (found == end)
            return false;
        i = (std::size_t) (found - text) + n;
        return true;
    }

    void skipSpaces()
    {
        while (i < length && isSpace (text[i]))
            ++i;
    }

    bool name()
    {
        const std::size_t start = i;
        while (i < length && isNameChar (text[i]))
            ++i;
        return i > start;
    }

    // At '&': one of the five named references, or a character reference to a
    // real character within the parser's digit limits. Anything else makes the
    // parser step over characters that end a value or open a tag.
    bool reference()
    {
        ++i;
        for (const char* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            if (startsWith (named))
            {
                i += std::strlen (named);
                return true;
            }
        if (! startsWith ("#"))
            return false;
        ++i;
        const bool hex = startsWith ("x");
        if (hex)
            ++i;
        const int maxDigits = hex ? 8 : 12;
        long long code = 0;
        int digits = 0;
        for (; i < length && text[i] != ';'; ++i, ++digits)
        {
            const char c = text[i];
            int value = -1;
            if (c >= '0' && c <= '9') value = c - '0';
            else if (hex && c >= 'a' && c <= 'f') value = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') value = c - 'A' + 10;
            if (value < 0 || digits >= maxDigits)
                return false;
            code = code * (hex ? 16 : 10) + value;
        }
        if (i == length || digits == 0 || code < 1 || code > 0x10ffff)
            return false;
        ++i; // the ';'
        return true;
    }

    bool quoted()
    {
        const char quote = text[i++];
        while (i < length && text[i] != quote)
        {
            if (text[i] == '&')
            {
                if (! reference())
                    return false;
            }
            else
                ++i;
        }
        if (i == length)
            return false;
        ++i;
        return true;
    }

    // At '<' followed by a name: the tag with its attributes. The parser descends
    // one level unless the tag closes itself.
    bool startTag()
    {
        ++i;
        if (! name())
            return false;
        if (++elements > limits.maxElements)
            return false;
        for (;;)
        {
            skipSpaces();
            if (startsWith ("/>"))
            {
                i += 2;
                return true;
            }
            if (startsWith (">"))
            {
                ++i;
                return ++depth <= limits.maxDepth;
            }
            if (! name())
                return false;
            skipSpaces();
            if (! startsWith ("="))
                return false;
            ++i;
            skipSpaces();
            if (! startsWith ("\"") && ! startsWith ("'"))
                return false;
            if (! quoted())
                return false;
        }
    }

    // One step inside an element: text, a reference, a comment, a section, a child
    // element or the close tag.
    bool content()
    {
        if (i == length)
            return false; // an element left open
        if (text[i] == '&')
            return reference();
        if (text[i] != '<')
        {
            ++i;
            return true;
        }
        if (startsWith ("<!--"))
            return skipPast (4, "-->");
        if (startsWith ("<![CDATA["))
            return skipPast (9, "]]>");
        if (startsWith ("</"))
        {
            // The parser ends the element at the next '>', whatever the tag says.
            --depth;
            return skipPast (2, ">");
        }
        if (i + 1 < length && isNameChar (text[i + 1]))
            return startTag();
        return false; // an instruction, a declaration, or a bracket on its own
    }
};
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
    return Scan (text, length, limits).document();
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
