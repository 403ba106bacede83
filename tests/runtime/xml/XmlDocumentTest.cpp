// The XML reader: elements, attributes and text as a plain tree, look-ups by
// name, and clear errors for text that is not well-formed.
#include <gtest/gtest.h>

#include <string>

#include "runtime/Error.h"
#include "runtime/xml/XmlDocument.h"

using runtime::XmlDocument;
using runtime::XmlElement;

// Parsing gives a document node whose children hold the root element. The ASSERT checks come
// before the pointers they guard are followed, since a missing child or attribute is a null
// pointer.
TEST(XmlDocumentTest, ReadsElementsAttributesAndText) {
    auto doc = XmlDocument::parse(
        "<?xml version=\"1.0\"?><font><info face=\"A &amp; B\" size=\"12\"/>"
        "<chars count=\"2\"><char id=\"1\"/><!-- note --><char id=\"2\">x<![CDATA[<y>]]></char></chars>"
        "<deep><deeper><common n=\"3\"/></deeper></deep></font>");
    ASSERT_EQ(doc->children.size(), 1u);
    const XmlElement& font = doc->children[0];
    EXPECT_EQ(font.name, "font");
    ASSERT_NE(font.child("info"), nullptr);
    EXPECT_EQ(*font.child("info")->attribute("face"), "A & B");
    EXPECT_EQ(font.child("info")->attribute("missing"), nullptr);
    const XmlElement* chars = font.child("chars");
    ASSERT_EQ(chars->children.size(), 2u);  // the comment is not an element
    EXPECT_EQ(*chars->children[1].attribute("id"), "2");
    // Character data and the CDATA section are joined in order: "x" and then "<y>", whose brackets
    // are not read as markup.
    EXPECT_EQ(chars->children[1].text, "x<y>");
    EXPECT_EQ(font.child("common"), nullptr);  // not a direct child
    ASSERT_NE(doc->descendant("common"), nullptr);
    EXPECT_EQ(*doc->descendant("common")->attribute("n"), "3");
    EXPECT_EQ(doc->descendant("char")->attribute("id")->front(), '1');  // first in document order
}

TEST(XmlDocumentTest, MalformedTextRaisesSyntaxErrorWithOffset) {
    // In order: nothing at all, a tag cut short, an end tag that does not match, a quote left
    // open, text outside an element, and a second root.
    for (const std::string text : {"", "<font", "<font><info></font>", "<a b=\"1></a>", "just text", "<a/><b/>"}) {
        SCOPED_TRACE(text);
        try {
            XmlDocument::parse(text);
            ADD_FAILURE() << "parsed";
        } catch (const runtime::SyntaxError& e) {
            // Position 0 makes this a prefix test, while the offset may stand anywhere in the
            // message.
            EXPECT_EQ(e.message().rfind("XML parse error: ", 0), 0u) << e.message();
            EXPECT_NE(e.message().find(" at offset "), std::string::npos) << e.message();
        }
    }
}

TEST(XmlDocumentTest, RefusesNestingBeyondTheLimit) {
    // A depth of 2 gives "<a><a></a></a>", which is well-formed, so only the depth can be the
    // cause of a refusal.
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<a>";
        for (int i = 0; i < depth; ++i) s += "</a>";
        return s;
    };
    // The limit is inclusive: exactly MAX_DEPTH nested elements still parse.
    EXPECT_NO_THROW(XmlDocument::parse(nested(XmlDocument::MAX_DEPTH)));
    EXPECT_THROW(XmlDocument::parse(nested(100000)), runtime::SyntaxError);
}
