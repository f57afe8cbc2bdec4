#include <gmock/gmock.h>

#include <tinyxml2.h>

#include <sstream>

#include "guide/design/design_values.h"
#include "guide/stent.h"
#include "kernel/archive/archive_storage.h"

namespace {

using testing::ElementsAre;

std::vector<std::string> rootChildren(oxaStent& stent) {
  std::vector<std::string> names;
  for (auto* child = stent.getDesignDocument().RootElement()->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    names.emplace_back(child->Name());
  }
  return names;
}

TEST(StentDesignText, NewDesignPrintsTheDefaultDocumentAfterItsVersion) {
  oxaStent stent;
  const QByteArray text = stent.writeDesignText();
  EXPECT_TRUE(text.startsWith("2\n<oxaStent>")) << text.toStdString();
  EXPECT_THAT(rootChildren(stent),
              ElementsAre("Labels", "Model", "WorkingDirs", "Clamps", "BuccalWires", "LingualWires",
                          "Bridges", "MucosaSupports", "TrimRegions"));
  EXPECT_EQ(getChildText(stent.findGroupNode(Label), "Label"), "Unknown Surgeon");
  Vec3d direction{9, 9, 9};
  ASSERT_TRUE(stent.getWorkingDirection(direction));
  EXPECT_EQ(direction, (Vec3d{0, 0, 1}));
}

TEST(StentDesignText, RoundTripKeepsEveryValueAndPoint) {
  oxaStent stent;
  stent.currentKind = Clamp;
  stent.getCurrentPoints().push_back(
      {ON_nil_uuid, {1, 2, 3}, {0, 0, 1}, {1.5, 2.5, 3.5}, {0, 1, 0}});
  ASSERT_TRUE(stent.writePoints(Clamp, 0));
  setNumberChild(stent.findElementNode(Clamp, 0), "FootRadius", 2.35);
  const QByteArray text = stent.writeDesignText();

  oxaStent read;
  ASSERT_TRUE(read.readDesignText(text));
  EXPECT_EQ(read.writeDesignText(), text);
  ASSERT_TRUE(read.parseDesign());
  ASSERT_EQ(read.elements().size(), 1u);
  EXPECT_EQ(read.elements()[0].type, "Clamp-1");
  ASSERT_EQ(read.elements()[0].points.size(), 1u);
  EXPECT_EQ(read.elements()[0].points[0].worldPosition, (Point3d{1.5, 2.5, 3.5}));
  EXPECT_EQ(readDesignNumber(read.findElementNode(Clamp, 0), "FootRadius"), 2.35);
}

// A design text that is not one must leave the design as it was, not replace it by nothing.
TEST(StentDesignText, RefusedTextKeepsTheDesign) {
  oxaStent stent;
  setNumberChild(stent.findGroupNode(Clamp), "FootRadius", 3.25);
  const QByteArray before = stent.writeDesignText();
  for (const char* text : {"3\n<oxaStent/>", "", "2\n", "x\n<oxaStent/>", "2\n<oxaStent><Clamps>",
                           "2\nnot xml at all", "2\n<other/>"}) {
    EXPECT_FALSE(stent.readDesignText(text)) << text;
    EXPECT_EQ(stent.writeDesignText(), before) << text;
  }
  for (const char* text : {"0\n<oxaStent/>", "1\n<oxaStent/>", "2\n  <oxaStent/>"}) {
    oxaStent other;
    EXPECT_TRUE(other.readDesignText(text)) << text;
  }
}

TEST(StentRecord, WritesVersionTwoAndRefusesLaterOrUnreadableOnes) {
  for (const auto& [version, accepted] : {std::pair{0, true}, {1, true}, {2, true}, {3, false}}) {
    ON_BinaryBuffer out;
    ASSERT_TRUE(out.WriteInt(version));
    ON_BinaryBuffer in(out.Bytes());
    oxaStent stent;
    EXPECT_EQ(stent.Read(in), accepted) << version;
  }
  ON_BinaryBuffer empty;
  oxaStent stent;
  EXPECT_FALSE(stent.Read(empty));
}

}  // namespace

namespace {

TEST(StentRecord, WriteFailsWhenTheArchiveDoes) {
  std::istringstream bytes("read only");
  streamArchive readOnly(bytes);
  EXPECT_FALSE(oxaStent().Write(readOnly));
  ON_BinaryBuffer out;
  EXPECT_TRUE(oxaStent().Write(out));
  EXPECT_EQ(out.Bytes(), std::string("\x02\0\0\0", 4));
}

}  // namespace
