/*
 * Checks convertXmlToJson in three ways: exact output strings for small inputs, std::runtime_error
 * for input it must refuse, and agreement with Python's xmltodict on two larger samples. The exact
 * strings also pin the order of members, which the comparison with xmltodict leaves out.
 */
#include "imports/xml_to_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "tests/support/python.h"
#include "tests/support/test_files.h"

namespace {

struct Case {
  const char* xml;
  // The expected output in the mapping test, but a fragment of the exception's message in the
  // UTF-8 test.
  const char* json;
};

TEST(XmlToJson, MapsElementsAttributesAndTextByFixedRules) {
  // Plain text alone in an element without attributes collapses to a string, while CDATA keeps its
  // "#text" object even there. Whitespace between elements, the byte order mark, the declaration
  // and comments leave no trace.
  const Case cases[] = {
      // Text comes before the attributes when it is an element's only child.
      {R"(<a x="1">hi</a>)", R"({"a":{"#text":"hi","@x":"1"}})"},
      {"<a/>", R"({"a":null})"},
      {R"(<a x="1" y="2"/>)", R"({"a":{"@x":"1","@y":"2"}})"},
      {"<a><n>12</n></a>", R"({"a":{"n":"12"}})"},
      // A repeated name becomes an array at the end of its object.
      {"<a><b>1</b><c/><b>2</b><b>3</b></a>", R"({"a":{"c":null,"b":["1","2","3"]}})"},
      {"<a>one<b/>two</a>", R"({"a":{"b":null,"#text":["one","two"]}})"},
      {"<a><![CDATA[x<y]]></a>", R"({"a":{"#text":"x<y"}})"},
      {R"(<a k="v"><![CDATA[c]]>t</a>)", R"({"a":{"@k":"v","#text":["c","t"]}})"},
      {"<ns:a ns:k=\"v\">&lt;&amp;</ns:a>", R"({"ns:a":{"#text":"<&","@ns:k":"v"}})"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c -->\n<a>\n  <b>1</b>\n</a>\n",
       R"({"a":{"b":"1"}})"},
  };
  for (const auto& [xml, json] : cases) EXPECT_EQ(convertXmlToJson(xml), json) << xml;
}

TEST(XmlToJson, MalformedXmlThrowsWithTheReason) {
  // In turn: an element left open, a mismatched end tag, no root element, and an attribute value
  // without quotes.
  for (const char* xml : {"<a>", "<a></b>", "not xml", "<a x=1/>"}) {
    EXPECT_THROW(convertXmlToJson(xml), std::runtime_error) << xml;
  }
}

// Such bytes once went into the JSON as they were, and its readers then took the manifest for one
// that holds no data.
TEST(XmlToJson, TextThatIsNoUtf8ThrowsNamingItsLine) {
  const Case cases[] = {
      {"<a>\n<b>M\xFCller</b></a>", "line 2"}, {"<a x=\"\xED\xA0\x80\"/>", "line 1"},
      {"<a>\n\n\xC0\xAF</a>", "line 3"},       {"<a>\xF4\x90\x80\x80</a>", "line 1"},
      {"<a>\xE2\x82</a>", "line 1"},           {"<a>&#xD800;</a>", "reference"}};
  for (const auto& [xml, reason] : cases) {
    try {
      convertXmlToJson(xml);
      ADD_FAILURE() << xml;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(convertXmlToJson("<a>\xF0\x9F\xA6\xB7 M\xC3\xBCller</a>"),
            "{\"a\":\"\xF0\x9F\xA6\xB7 M\xC3\xBCller\"}");
}

constexpr char kOrder[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Order xmlns:x="urn:x">
  <OrderInfo>
    <ThreeShapeOrderNo>01000_12345</ThreeShapeOrderNo>
    <Patient_LastName>Müller</Patient_LastName>
    <Empty/>
  </OrderInfo>
  <ModelElements count="2">
    <ModelElement displayName="Upper crown" x:id="7">
      <ModelFileName>C:/cases/1/Model_Upper.stl</ModelFileName>
      <TypeIDs uNN="8"><TypeID abutmentKitID="A"/><TypeID abutmentKitID="B"/></TypeIDs>
      <Material displayName="Zirconia">e.max</Material>
    </ModelElement>
    <ModelElement displayName="Lower">
      <ModelFileName>Lower.stl</ModelFileName>
      <TypeIDs uNN="30"><TypeID/></TypeIDs>
    </ModelElement>
  </ModelElements>
</Order>
)";

// The byte order mark stands in an ordinary literal because a raw string would keep the escapes as
// text; the compiler joins the two.
constexpr char kManifest[] =
    "\xEF\xBB\xBF"
    R"(<?xml version="1.0"?>
<Export>
  <Volume>
    <CoordinateSystem><M11>1</M11><M12>0</M12><DX>-3.5</DX></CoordinateSystem>
    <Analyses><Analysis>
      <Models><Model><Type>Maxilla</Type><File>jaws/upper.stl</File></Model></Models>
      <Canals>
        <Canal><Diameter>2.5</Diameter><Coordinates>
          <Coordinate><X>1</X><Y>2</Y><Z>3</Z></Coordinate>
          <Coordinate><X>4</X><Y>5</Y><Z>6</Z></Coordinate>
        </Coordinates></Canal>
        <Canal><Diameter>2</Diameter></Canal>
      </Canals>
    </Analysis></Analyses>
  </Volume>
</Export>
)";

TEST(XmlToJson, AgreesWithXmltodictOnOrderAndManifestFiles) {
  const test::ScratchFolder folder;
  for (const auto& [name, xml] : {std::pair{"order.xml", kOrder}, {"Export.xml", kManifest}}) {
    test::writeBytes(folder / name, xml);
    // The script opens the file by its bare name, so it has to run in the scratch folder. Reading
    // as 'rb' hands xmltodict the same bytes, mark included.
    const std::string script = "import json, xmltodict\nwith open('" + std::string(name) +
                               "', 'rb') as f:\n    print(json.dumps(xmltodict.parse(f.read())))\n";
    const std::string expected = test::runPython(folder.path(), script);
    // Member order aside: the plain json type sorts its members.
    EXPECT_EQ(nlohmann::json::parse(convertXmlToJson(xml)), nlohmann::json::parse(expected))
        << name;
  }
}

}  // namespace
