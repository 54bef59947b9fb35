/*
 * Holds XML text to limits on length, nesting and element count before the parser sees it, first
 * as bare text and then inside a binary wrapper. A table pairs short documents with the verdict
 * expected of them, covering the limits themselves, syntax, UTF-8 and references. The second test
 * builds wrapped blocks whose declared length or magic may be false, and expects either a parsed
 * tree or null. Both tests use the same tight limits, so a document too deep for the first is
 * refused inside a wrapper too.
 */
#include "plugin/bounded_xml.h"

#include <gtest/gtest.h>

using veskplugin::isWithinXmlLimits;
using veskplugin::XmlLimits;

namespace
{
// At most 200 bytes, 3 levels and 5 elements, in that order. The table sits on both sides of them:
// 5 elements pass and 6 fail.
constexpr XmlLimits small { 200, 3, 5 };

bool within (const std::string& text, const XmlLimits& limits = small)
{
    // Passing the size lets a zero byte inside the text reach the check.
    return isWithinXmlLimits (text.data(), text.size(), limits);
}

std::string nested (int depth)
{
    // nested (4) has 4 elements in 28 bytes, within the other two limits, so its depth alone
    // causes the refusal.
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<a>";
    for (int i = 0; i < depth; ++i) s += "</a>";
    return s;
}
} // namespace

TEST (BoundedXml, FollowsNestingTheWayTheParserDoes)
{
    struct Case { const char* what; std::string text; bool accepted; };
    // The zero-byte row states its length, 4 + 1 + 12 = 17, because a string built from the bare
    // literal would end at the zero and lose the four open tags.
    const Case cases[] = {
        { "a state as we write it", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<S p=\"48\"><P id=\"a\" value=\"1\"/><P id=\"b\" value=\"2\"/></S>", true },
        { "three levels", nested (3), true },
        { "four levels", nested (4), false },
        { "self-closing tags do not descend", "<a><b/><b/><b/><b/></a>", true },
        { "six elements", "<a><b/><b/><b/><b/><b/></a>", false },
        { "a gap after the bracket still opens an element", "<a>< a>< a>< a></a></a></a></a>", false },
        { "brackets inside quoted values", "<a v=\"<b><b><b>\" w='>'><c/></a>", true },
        { "brackets inside a comment", "<a><!-- <b><b><b><b> --></a>", true },
        { "brackets inside a section", "<a><![CDATA[<b><b><b><b>]]></a>", true },
        { "brackets inside an instruction", "<?x <b><b><b><b> ?><a/>", true },
        { "a document type", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false },
        { "an unterminated comment", "<a><!-- <b>", false },
        { "an unterminated quote", "<a v=\"<b><b><b><b>", false },
        { "an unterminated tag", "<a v=\"1\"", false },
        { "a bracket inside a tag", "<a <b>", false },
        { "a close tag without an open one", "</a><a><a><a></a></a></a>", false },
        { "too long", "<a v=\"" + std::string (200, 'x') + "\"/>", false },
        { "the text ends at a zero byte", std::string ("<a/>\0<b><b><b><b>", 17), true },
        { "empty", "", true },
        { "UTF-8 in a value", "<a v=\"Caf\xc3\xa9 \xe2\x82\xac\"/>", true },
        { "a lead byte without its continuation", "<a v=\"\xc3\"/>", false },
        { "bytes that are never UTF-8", "<a>\xff\xfe</a>", false },
        { "a sequence cut off by the end", "<a/>\xe2\x82", false },
        // The parser skips an instruction only before the root; inside an element,
        // one followed by text sends it round for ever.
        { "an instruction inside an element", "<a><?x?>text</a>", false },
        { "a declaration inside an element", "<a>t<?xml version=\"1.0\"?>\nt</a>", false },
        { "a comment followed by text", "<a><!-- c -->text<!---->more</a>", true },
        { "a comment opener is not its own end", "<a><!--><b><b><b><b>--></a>", true },
        // The parser stops reading a tag at a character it does not expect and takes
        // what follows as content: quoted text there would hide elements from the count.
        { "a quote where an attribute belongs", "<a \"<b><b><b><b>\" >", false },
        { "an attribute without quotes", "<a v=1><b><b><b></b></b></b></a>", false },
        { "a comment inside a tag", "<a <!-- --> v=\"1\"/>", false },
        { "text before the root", "x<a/>", false },
        { "a section before the root", "<![CDATA[x]]><a/>", false },
        { "what follows the root is never read", "<a/><?x?>text<b><b><b><b>", true },
        // References: the five named ones and real characters; anything else makes
        // the parser step over a quote or a bracket.
        { "the references our writer uses", "<a v=\"&lt;&amp;&quot;&apos;&gt;&#10;&#x1F600;\">&lt;&#233;</a>", true },
        { "an unknown entity", "<a>&e;</a>", false },
        { "a reference without its end", "<a v=\"&#x\"/>", false },
        { "a reference over a bracket", "<a>&#1<b>;</a>", false },
        { "a reference to no character", "<a>&#0;</a>", false },
        { "a reference past the last character", "<a>&#x110000;</a>", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (within (c.text), c.accepted);
    }
}

TEST (BoundedXml, UnwrapsOnlyWellFormedWrappersWithinTheLimits)
{
    // The declared length is separate from the text so that a test can state a false one. The
    // header is two 32-bit words, magic then length, little-endian on any machine, and the text
    // starts at byte 8.
    const auto wrap = [] (const std::string& text, juce::uint32 declared) {
        juce::MemoryBlock block;
        const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                         juce::ByteOrder::swapIfBigEndian (declared) };
        block.append (header, 8);
        block.append (text.data(), text.size());
        block.append ("", 1);
        return block;
    };
    const std::string text = "<a><b v=\"1\"/></a>";
    const auto unwrap = [] (const juce::MemoryBlock& b) {
        return veskplugin::unwrapBoundedXml (b.getData(), b.getSize(), small);
    };

    const auto good = unwrap (wrap (text, (juce::uint32) text.size()));
    // A null result has to stop the test here, since the next line dereferences it.
    ASSERT_NE (good, nullptr);
    EXPECT_EQ (good->getChildByName ("b")->getIntAttribute ("v"), 1);

    // A length past the end reads only what is there; one of zero or a wrong magic is refused.
    EXPECT_NE (unwrap (wrap (text, 0xfffffff0u)), nullptr);
    EXPECT_EQ (unwrap (wrap (text, 0)), nullptr);
    auto wrongMagic = wrap (text, (juce::uint32) text.size());
    // Only one byte of the magic changes; length and text stay valid, so nothing else can cause
    // the refusal.
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    EXPECT_EQ (unwrap (wrongMagic), nullptr);
    // Declaring 100 for 28 bytes of text is no reason to refuse, as the overlong length above
    // shows; four levels are.
    EXPECT_EQ (unwrap (wrap (nested (4), 100)), nullptr);
    // This one would keep the parser busy for ever.
    const std::string instruction = "<a><?x?>\ntext</a>";
    EXPECT_EQ (unwrap (wrap (instruction, (juce::uint32) instruction.size())), nullptr);
    EXPECT_EQ (veskplugin::unwrapBoundedXml (nullptr, 100, small), nullptr);
}
