/*
 * Pins down the exact text that the HTML writer and its helpers produce. Element objects write
 * their start tag when constructed and their end tag when destroyed, so the inner braces in the
 * tests decide where an element closes, and the page is read after they have ended. The ids come
 * from a running count of elements, while the comment after an end tag holds the nesting depth at
 * that point. Later tests cover the plain output operations, the attribute lists and the percent
 * encoding, mainly for null, empty and repeated input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "export/report/html_writer.h"

namespace {

// A page of its own for each test, so that numbers and depths start at zero.
struct Page {
  std::ostringstream out;
  // Declared after the stream because it is built on it; members are also destroyed in reverse, so
  // the stream outlives the scope.
  HDocumentScope scope{out};
  std::string text() const { return out.str(); }
};

TEST(HtmlWriter, ElementsAreNumberedAndClosedWithTheirDepth) {
  Page page;
  {
    HTag body("body", nullptr, true);
    // Declared after body, so it is destroyed before it and the tags nest properly. Ids rise 1, 2,
    // 3 and the depths in the closing comments fall 3, 2, 1.
    HTag heading("h1", "");
    { Hdiv div("'main'"); }
  }
  EXPECT_EQ(page.text(),
            "\n<body id='1' >"
            "\n<h1 id='2' >"
            "\n<div id='3'  class='main'>\n</div><!--'3'-->\n"
            "</h1><!--'2'-->\n"
            "</body><!--'1'-->\n");
}

TEST(HtmlWriter, EmptyElementsCloseThemselvesAndGetNoEndTag) {
  Page page;
  { HImg img("'images/logo.gif' alt=''", nullptr, "''"); }
  { HTag input("input", "type='checkbox'"); }
  { HTag br("br", ""); }
  // Each element is closed before the next one opens, so the depth stays 1 while the ids go on to
  // 3. The br has an end tag; img and input end in a slash.
  EXPECT_EQ(page.text(),
            "\n<img id='1'  src='images/logo.gif' alt='' title=''/>\n<!--'1'-->\n"
            "\n<input id='2' type='checkbox'/><!--'1'-->\n"
            "\n<br id='3' ></br><!--'1'-->\n");
}

TEST(HtmlWriter, NoNumberLeavesTheIdToTheAttributesOfTheTextFormOnly) {
  Page page;
  { HTag span("span", "id='check' class='darklight'", "x", true); }
  { HTag span("span", nullptr, true, true); }
  // The first span shows no id of its own but has used up number 1, hence the 2 on the second.
  EXPECT_EQ(page.text(),
            "\n<span id='check' class='darklight'>x</span><!--'1'-->\n"
            "\n<span id='2' ></span><!--'1'-->\n");
}

TEST(HtmlWriter, SilencedOutputStillCountsElements) {
  Page page;
  page.scope.document().html.enabled = false;
  { HTag hidden("p", "", "secret"); }
  // Switched on again after the hidden element has closed, or its end tag would appear without a
  // start tag.
  page.scope.document().html.enabled = true;
  { HTag shown("p", ""); }
  EXPECT_EQ(page.text(), "\n<p id='2' ></p><!--'1'-->\n");
}

TEST(HtmlWriter, TablesAndLinksWriteTheirPairs) {
  Page page;
  { Htable table("'0'", "'2'"); }
  { Ha link(nullptr); }
  EXPECT_EQ(page.text(),
            "\n<table id='1'  cellpadding='0' cellspacing='2'>\n</table><!--'1'-->\n"
            "\n<a id='2'  href>\n</a><!--'1'-->\n");
}

TEST(HtmlWriter, OutputOperations) {
  std::ostringstream out;
  AHTML html;
  html.out = &out;
  html.enabled = true;
  html.writeTitle(nullptr);
  html.writeMeta("utf8", nullptr);
  html.writeMeta("utf8", "text/html");
  html.writeComment("a", nullptr, "c");
  html.writeNbsp(1);
  html.writeNbsp(0);
  html.writeEmptyTag("link", "rel='x'");
  html.writeQuoted(nullptr);
  html.writeText(nullptr);
  // Null prints as (null) in a title, quoted or plain text, is left out between the parts of a
  // comment, and as the content of a meta tag suppresses the tag. A count of 0 writes no space and
  // no line feed.
  EXPECT_EQ(out.str(),
            "<title>(null)</title>\n<meta name=\"utf8\" content=\"text/html\"/>\n<!--ac-->\n"
            "&#160;\n<link rel='x'/>(null)(null)");
  out.str("");
  html.writeNbsp(14);
  // Fourteen spaces come out as one, a line feed, thirteen more and a closing line feed.
  EXPECT_EQ(
      out.str(), "&#160;\n" + [] {
        std::string s;
        for (int i = 0; i < 13; ++i) s += "&#160;";
        return s;
      }() + "\n");
}

TEST(HtmlWriter, CaseTextIsEscapedAndNeverTakenForMarkup) {
  Page page;
  {
    HTag cell("td", "class='brl'");
    // The percent sign passes through unchanged, so it is not read as a placeholder.
    page.scope.document().html.writeEscaped("O'Neil <b>%2 & \"Co\"");
  }
  EXPECT_EQ(
      page.text(),
      "\n<td id='1' class='brl'>O&#39;Neil &lt;b&gt;%2 &amp; &quot;Co&quot;</td><!--'1'-->\n");
}

TEST(PairList, AddingReplacesInPlaceAndSkipsExactDuplicates) {
  APairList list;
  ASSERT_NE(list.addPair("a", "1", true), nullptr);
  ASSERT_NE(list.addPair("b", "2", true), nullptr);
  EXPECT_EQ(list.addPair("a", "1", true), nullptr);
  APairItem* replaced = list.addPair("a", "3", true);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->value, "3");
  // A null value finds the entry and leaves its value alone, whereas a null key is refused.
  EXPECT_EQ(list.addPair("a", nullptr, true), replaced);
  EXPECT_EQ(replaced->value, "3");
  EXPECT_EQ(list.addPair(nullptr, "x", true), nullptr);
  // With false the key is not looked up, so a second "a" is appended: a=3 b=2 a=4.
  ASSERT_NE(list.addPair("a", "4", false), nullptr);

  std::ostringstream out;
  AStreamOutput output;
  output.out = &out;
  output.enabled = true;
  list.write(&output);
  EXPECT_EQ(out.str(), "a=3 b=2 a=4");
  // Cutting to more entries than the list has is allowed and keeps it.
  list.truncate(5);
  EXPECT_NE(list.last(), nullptr);
  list.truncate(1);
  EXPECT_EQ(list.first.get(), list.last());
  list.truncate(0);
  EXPECT_EQ(list.first, nullptr);
}

TEST(PairList, TheElementFormLosesItsQuoteBitOnTheFirstWrite) {
  AElementPairList list;
  list.addPair("class", "main", true);
  list.addPair("hidden", nullptr, false);
  std::ostringstream out;
  AStreamOutput output;
  output.out = &out;
  output.enabled = true;
  list.write(&output);
  out << '|';
  list.write(&output);
  // Writing changes the list: the same call gives quotes from the second time on. A null value
  // leaves the bare key.
  EXPECT_EQ(out.str(), "class=main hidden|class=\"main\" hidden");
}

TEST(PercentEncoding, EncodesAllButLettersAndDigits) {
  // The literal is split because a hex escape takes in every hex digit that follows; joined, the 9
  // would belong to it. A length of -1 means the whole string.
  EXPECT_EQ(AConverto::percentEncode("a b/\xE9"
                                     "9",
                                     -1),
            "a%20b%2F%E99");
  EXPECT_EQ(AConverto::percentEncode("abc", 0), std::nullopt);
  EXPECT_EQ(AConverto::percentEncode(nullptr, 3), std::nullopt);
  EXPECT_EQ(dupString("abcdef", 3), "abc");
  // Null with length 0 gives no value, but null with a positive length gives an empty string.
  EXPECT_EQ(dupString(nullptr, 0), std::nullopt);
  EXPECT_EQ(dupString(nullptr, 2), "");
}

}  // namespace
