/*
 * Loads short template texts, sets properties on the page or its blocks, and compares the rendered
 * string. A block is looked up on its direct parent, repeated into copies and then filled copy by
 * copy through nodeAt; rendering joins the copies in order.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "export/report/text_template.h"

namespace {

using namespace NL::Template;

// LoaderString uses the name it is given as the content, so load can take template text directly.
// loader must stay declared above page, which is constructed from it.
struct Loaded {
  explicit Loaded(const std::string& text) { page.load(text.c_str()); }
  std::string render() const {
    OutputString output;
    page.render(output);
    return output.stream.str();
  }
  LoaderString loader;
  Template page{loader};
};

TEST(TextTemplate, MalformedTagsAndUnsetPropertiesRenderAsWritten) {
  // A missing space, a doubled space before block or a hyphen in a name leaves a tag as plain
  // text. An unclosed block instead runs to the end of the input.
  const std::pair<std::string, std::string> cases[] = {
      {"a {{ missing }} b", "a  b"},
      {"{{name}} {%  block x %} {{ a-b }}", "{{name}} {%  block x %} {{ a-b }}"},
      {"line 1\n  line 2\n", "line 1\n  line 2\n"},
      {"[{{  }}]", "[empty]"},
      {"x {% include other.html %} y", "x other.html y"},
      {"a {% endblock %} b", "a {% endblock %} b"},
      {"{% block open %}runs {{ v }} to the end", "runs  to the end"},
      {"{{ v", "{{ v"},
  };
  for (const auto& [text, rendered] : cases) {
    Loaded loaded(text);
    loaded.page.set("", "empty");
    EXPECT_EQ(loaded.render(), rendered) << text;
  }
}

TEST(TextTemplate, RepeatedBlocksRenderTheirCopiesInOrder) {
  Loaded loaded("<{% block a %}[{{ v }}]{% endblock %}>");
  Block& block = loaded.page.findBlock("a");
  block.set("v", "own");
  EXPECT_EQ(loaded.render(), "<[own]>");
  // Once repeated, the copies replace the block's own output; their indexes run from 0 to 2.
  block.repeat(3);
  for (int i = 0; i < 3; ++i) block.nodeAt(i).set("v", std::to_string(i + 1));
  EXPECT_EQ(loaded.render(), "<[1][2][3]>");
  EXPECT_THROW(block.nodeAt(3), std::out_of_range);
  block.repeat(0);
  EXPECT_EQ(loaded.render(), "<>");
}

TEST(TextTemplate, CopiesStartFromTheValuesSetBeforeTheRepeat) {
  Loaded loaded("{% block a %}{{ before }}/{{ after }};{% endblock %}");
  Block& block = loaded.page.findBlock("a");
  block.set("before", "b");
  block.repeat(2);
  // The copies already exist and do not see this value, so the part after the slash stays empty.
  block.set("after", "late");
  EXPECT_EQ(loaded.render(), "b/;b/;");
}

TEST(TextTemplate, NestedBlocksAreFoundOnTheirParentsCopies) {
  Loaded loaded("{% block row %}{% block cell %}{{ c }}{% endblock %},{% endblock %}");
  EXPECT_THROW(loaded.page.findBlock("cell"), TemplateError);
  Block& row = loaded.page.findBlock("row");
  row.repeat(2);
  // Row 0 gets the cell 0 and row 1 the cells 10 and 11; each row then adds its comma.
  for (int i = 0; i < 2; ++i) {
    Block& cell = row.nodeAt(i).findBlock("cell");
    cell.repeat(i + 1);
    for (int k = 0; k <= i; ++k) cell.nodeAt(k).set("c", std::to_string(10 * i + k));
  }
  EXPECT_EQ(loaded.render(), "0,1011,");
}

TEST(TextTemplate, ValuesAreEscapedUnlessTheyAreTheProgramsMarkup) {
  Loaded loaded("<td>{{ patient }}</td><td>{{ box }}</td><td title='{{ patient }}'></td>");
  loaded.page.set("patient", "x");
  // The later value replaces x. Its apostrophe must be escaped too, or it would end the
  // single-quoted title.
  loaded.page.set("patient", "O'Neil <b>%2");
  loaded.page.setMarkup("box", "&#x2610;");
  EXPECT_EQ(
      loaded.render(),
      "<td>O&#39;Neil &lt;b&gt;%2</td><td>&#x2610;</td><td title='O&#39;Neil &lt;b&gt;%2'></td>");
  EXPECT_EQ(loaded.page.find("nothing"), "");
}

TEST(TextTemplate, AMissingSectionFailsWithItsNameAndLoadingAgainStartsEmpty) {
  Loaded loaded("");
  EXPECT_EQ(loaded.render(), "");
  try {
    loaded.page.findBlock("implants");
    FAIL();
  } catch (const TemplateError& error) {
    EXPECT_NE(std::string(error.what()).find("implants"), std::string::npos);
  }
  loaded.page.set("v", "old");
  // Loading again discards v along with the old text.
  loaded.page.load("{{ v }}!");
  EXPECT_EQ(loaded.render(), "!");
}

}  // namespace
