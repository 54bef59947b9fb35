#include "plugin/bounded_xml.h"

#include <gtest/gtest.h>

using veskplugin::isWithinXmlLimits;
using veskplugin::XmlLimits;

namespace
{
constexpr XmlLimits small { 200, 3, 5 };

bool within (const std::string& text, const XmlLimits& limits = small)
{
    return isWithinXmlLimits (text.data(), text.size(), limits);
}

std::string nested (int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<a>";
    for (int i = 0; i < depth; ++i) s += "</a>";
    return s;
}
} // namespace

TEST (BoundedXml, FollowsNestingTheWayTheParserDoes)
{
    struct Case { const char* what; std::string text; bool accepted; };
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
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (within (c.text), c.accepted);
    }
}

TEST (BoundedXml, UnwrapsOnlyWellFormedWrappersWithinTheLimits)
{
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
    ASSERT_NE (good, nullptr);
    EXPECT_EQ (good->getChildByName ("b")->getIntAttribute ("v"), 1);

    // A length past the end reads only what is there; one of zero or a wrong magic is refused.
    EXPECT_NE (unwrap (wrap (text, 0xfffffff0u)), nullptr);
    EXPECT_EQ (unwrap (wrap (text, 0)), nullptr);
    auto wrongMagic = wrap (text, (juce::uint32) text.size());
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    EXPECT_EQ (unwrap (wrongMagic), nullptr);
    EXPECT_EQ (unwrap (wrap (nested (4), 100)), nullptr);
    EXPECT_EQ (veskplugin::unwrapBoundedXml (nullptr, 100, small), nullptr);
}
