#include <gmock/gmock.h>

#include <QMap>

#include <tinyxml2.h>

#include "guide/design/design_values.h"
#include "guide/design/element_display.h"
#include "guide/stent.h"
#include "implants/bodies/sleeve_bodies.h"
#include "implants/implant.h"
#include "tests/guide/stand_in_host.h"

namespace {

/// Settings and messages of a case, for the design's values.
class SettingsHost final : public test::StandInHost {
 public:
  QString getSetting(const QString& name) const override { return settings.value(name); }
  bool isLowerJaw() const override { return lower; }
  void refreshDesignViews() override { ++refreshes; }

  // A name that is not in the map gives a default-constructed QString, since QMap::value inserts
  // nothing. A test therefore lists just the settings it is about.
  QMap<QString, QString> settings;
  bool lower = true;
  int refreshes = 0;
};

/// A design with one clamp picked and current.
struct ClampDesign {
  // The order matters. The host comes first because the groups take their defaults from its
  // settings while the document is made. The clamp is listed with a point but without a node, so
  // the first getter has to make the node.
  ClampDesign() {
    stent.setHost(&host);
    stent.getDesignDocument();
    stent.currentKind = Clamp;
    stent.elements().push_back({"Clamp-1", {DesignPoint{}}});
    stent.setCurrentElement(0);
  }

  // Index 0 means the node Clamp-1. The raw text is returned, so a comparison covers the number
  // format as well as the value.
  std::string stored(const char* name) {
    return getChildText(stent.findElementNode(Clamp, 0), name);
  }

  // Declared before the stent, which is given its address, so that it is destroyed after the
  // stent.
  SettingsHost host;
  oxaStent stent;
};

// Two steps of 0.05 take the foot radius from 1.7 to 1.8. The foot distance is not set here, yet
// it moves from 2.25 to 2.5, because it follows the radius.
TEST(DesignParameters, ClampTakesItsGroupsDefaultsAndTheFootDistanceRule) {
  ClampDesign design;
  EXPECT_EQ(design.stent.getFootRadius(), 1.7);
  EXPECT_EQ(design.stent.getTubeRadius(), 1.8);
  EXPECT_EQ(design.stent.getFootDistance(), 2.25);
  ASSERT_TRUE(design.stent.findElementNode(Clamp, 0)) << "the getter makes the node";
  EXPECT_TRUE(design.stent.changeFootRadius(0.05));
  EXPECT_TRUE(design.stent.changeFootRadius(0.05));
  EXPECT_EQ(design.stored("FootRadius"), "1.8");
  EXPECT_EQ(design.stent.getFootDistance(), 2.5);
  // One refresh for each of the two changes; the getters called before and after them add none.
  EXPECT_EQ(design.host.refreshes, 2);
}

// Both ends of a range are accepted: 0.2 and 4 are stored, while 0.19999 and 4.00001 are refused.
TEST(DesignParameters, RangesAreInclusiveAndALimitIsToldNotStored) {
  ClampDesign design;
  const struct {
    // A pointer to member lets one loop drive three different setters.
    bool (oxaStent::*set)(double);
    double value;
    bool stored;
  } cases[] = {
      {&oxaStent::setFootRadius, 0.2, true},      {&oxaStent::setFootRadius, 4, true},
      {&oxaStent::setFootRadius, 0.19999, false}, {&oxaStent::setFootRadius, 4.00001, false},
      {&oxaStent::setTubeRadius, 6, true},        {&oxaStent::setTubeRadius, 6.01, false},
      {&oxaStent::setFootDistance, 10, true},     {&oxaStent::setFootDistance, 10.5, false}};
  for (const auto& c : cases) {
    design.host.messages.clear();
    EXPECT_EQ((design.stent.*c.set)(c.value), c.stored) << c.value;
    // A message appears exactly when the value was refused, so the list is emptied before each
    // case.
    EXPECT_EQ(design.host.messages.empty(), c.stored) << c.value;
  }
  design.host.messages.clear();
  // Puts the radius on its upper limit, so that the next step to 4.05 has to fail, give one
  // message and leave the text at 4.
  ASSERT_TRUE(design.stent.setFootRadius(4.0));
  EXPECT_FALSE(design.stent.changeFootRadius(0.05));
  EXPECT_THAT(design.host.messages,
              testing::ElementsAre("The foot diameter has reached its highest/lowest limit"));
  EXPECT_EQ(design.stored("FootRadius"), "4");
}

// Follows the order of sources for a radius: the setting of the kind, the value of the group, and
// a built-in number. The settings are filled in before the document is made, since the groups copy
// them at that moment.
TEST(DesignParameters, KindSettingsStandInForAMissingNodeAndGroupsTakeTheirs) {
  SettingsHost host;
  host.settings["initialClampFootRadius"] = "2.1";
  host.settings["initialBridgeRadius"] = "2.4";
  oxaStent stent;
  stent.setHost(&host);
  EXPECT_FALSE(stent.findGroupNode(Clamp)) << "looking up makes no document";
  stent.getDesignDocument();
  tinyxml2::XMLElement* clamps = stent.findGroupNode(Clamp);
  ASSERT_TRUE(clamps);
  // The order of the children is checked too: TubeRadius comes first.
  EXPECT_STREQ(clamps->FirstChildElement()->Name(), "TubeRadius");
  EXPECT_EQ(getChildText(clamps, "FootRadius"), "2.1");
  // A single bridge setting fills both radii of the group.
  const tinyxml2::XMLElement* bridges = stent.findGroupNode(Bridge);
  EXPECT_EQ(getChildText(bridges, "TubeRadius"), "2.4");
  EXPECT_EQ(getChildText(bridges, "FootRadius"), "2.4");

  // No element is current: the getter reads the setting and stores nothing.
  stent.currentKind = Clamp;
  // The group still holds 2.1 from the time the document was made. An answer of 2.5 shows that the
  // setting is read afresh.
  host.settings["initialClampFootRadius"] = "2.5";
  EXPECT_EQ(stent.getFootRadius(), 2.5);
  // Zero and negative settings are passed over. Without a current element the answer is then the
  // built-in 1.8, not the 2.1 of the group.
  for (const char* useless : {"0", "-1"}) {
    host.settings["initialClampFootRadius"] = useless;
    EXPECT_EQ(stent.getFootRadius(), 1.8) << useless;
  }

  // A picked clamp without its node: the getter makes the node and still answers the setting,
  // which it does not store; once the node is there, the group's value counts.
  stent.elements().push_back({"Clamp-1", {DesignPoint{}}});
  stent.setCurrentElement(0);
  host.settings["initialClampFootRadius"] = "2.5";
  EXPECT_EQ(stent.getFootRadius(), 2.5);
  const tinyxml2::XMLElement* made = stent.findElementNode(Clamp, 0);
  ASSERT_TRUE(made);
  EXPECT_FALSE(made->FirstChildElement("FootRadius"));
  // The same call as before now answers 2.1 instead of 2.5, because the first call made the node.
  // The order of these two reads is the point of the check.
  EXPECT_EQ(stent.getFootRadius(), 2.1);
  // Empties the list, so that the clamp added next is element 0 again.
  stent.removeElement(0);
  host.settings["initialClampFootRadius"] = "0";
  stent.elements().push_back({"Clamp-1", {DesignPoint{}}});
  stent.setCurrentElement(0);
  EXPECT_EQ(stent.getFootRadius(), 2.1) << "a useless setting leaves the group's value";
}

// Values changed by steps are held within limits, and numbers are stored right-aligned in twelve
// characters. No element is listed, so the values land in the node of the group.
TEST(DesignParameters, SleeveValuesArePaddedAndClampedToTheirSteps) {
  SettingsHost host;
  oxaStent stent;
  stent.setHost(&host);
  stent.getDesignDocument();
  stent.currentKind = SleeveSupport;
  const auto stored = [&stent](const char* name) {
    return getChildText(stent.findGroupNode(SleeveSupport), name);
  };
  ASSERT_TRUE(stent.setOvality(2.4));
  // 2.4 + 0.25 would be 2.65 and is held at 2.5. A further step at the limit still returns true,
  // unlike a step of the foot radius beyond its range.
  EXPECT_TRUE(stent.changeOvality(0.25));
  EXPECT_EQ(stored("Ovality"), "         2.5");
  EXPECT_TRUE(stent.changeOvality(0.25));
  EXPECT_EQ(stored("Ovality"), "         2.5");
  ASSERT_TRUE(stent.setSleeveSupportValue("dSleeveRotation", 48));
  // 48 + 5 would be 53 and comes out as 50. Likewise, -22 - 5 below would be -27 and comes out as
  // -25.
  stent.changeSleeveRotation(5);
  EXPECT_EQ(stent.getElementDouble("dSleeveRotation"), 50);
  ASSERT_TRUE(stent.setSleeveSupportValue("dMesialPlaneRotation", -22));
  stent.changeMesialPlaneRotation(-5);
  EXPECT_EQ(stored("dMesialPlaneRotation"), "         -25");
  // The glue count loses its fraction and is kept from 0 to 9: 12.7 gives 9, -3 gives 0 and 2.9
  // gives 2.
  for (const auto& [value, expected] :
       {std::pair{12.7, "           9"}, {-3.0, "           0"}, {2.9, "           2"}}) {
    ASSERT_TRUE(stent.setGlueParameter(61, value));
    EXPECT_EQ(stored("NumGlue"), expected) << value;
  }
  // A diameter below the minimum is raised, here from 0.3 to 0.5, and the call still succeeds. The
  // unknown parameter number 63 is refused instead.
  ASSERT_TRUE(stent.setGlueParameter(62, 0.3));
  EXPECT_EQ(stent.getGlueDiam(), 0.5);
  EXPECT_FALSE(stent.setGlueParameter(63, 1));
  EXPECT_EQ(stent.getTopThickness(), 1.25);
  EXPECT_EQ(stent.getBotThickness(), 0.75);
  ASSERT_TRUE(stent.setTopThickness(4.9));
  // 4.9 + 0.25 would be 5.15 and stops at 5. For the bottom, 0.3 - 0.25 would be 0.05 and stops at
  // 0.25.
  stent.changeTopThickness(0.25);
  EXPECT_EQ(stent.getTopThickness(), 5);
  ASSERT_TRUE(stent.setBotThickness(0.3));
  stent.changeBotThickness(-0.25);
  EXPECT_EQ(stent.getBotThickness(), 0.25);
}

// For an upper jaw the default direction points down the z axis. The three numbers are stored
// right-aligned with a blank between the fields.
TEST(DesignParameters, WorkingDirectionIsStoredInTwelveCharacterFields) {
  SettingsHost host;
  host.lower = false;
  oxaStent stent;
  stent.setHost(&host);
  stent.getDesignDocument();
  Vec3d direction;
  ASSERT_TRUE(stent.getWorkingDirection(direction));
  EXPECT_EQ(direction, (Vec3d{0, 0, -1}));
  ASSERT_TRUE(stent.setWorkingDirection({0, 0, 1}, false));
  EXPECT_EQ(getChildText(stent.findGroupNode(WorkingDir), "Direction"),
            "           0            0            1");
  setTextChild(stent.findGroupNode(WorkingDir), "Direction", std::string_view("0.5 0.25"));
  // The stored text has just two numbers, so the third component keeps what the caller put in,
  // here 7. Callers have to give the vector a meaningful value first.
  direction = {7, 7, 7};
  stent.getWorkingDirection(direction);
  EXPECT_EQ(direction, (Vec3d{0.5, 0.25, 7}));
}

TEST(DesignParameters, SleeveSupportRecordReadsTheNodeAndItsGroup) {
  oxaStent stent;
  stent.getDesignDocument();
  tinyxml2::XMLElement* group = stent.ensureGroupNode(SleeveSupport);
  setTextChild(group, "cutOutLingual", std::string_view("true"));
  // The document allocates the node, but it becomes part of the tree only by being inserted into
  // the group.
  tinyxml2::XMLElement* node = group->GetDocument()->NewElement("SleeveSupport-36");
  group->InsertEndChild(node);
  for (const auto& [name, value] : {std::pair{"TopThickness", "2"},
                                    {"bTrimMesial", "true"},
                                    {"bTrimDistal", "True"},
                                    {"GlueVert", "true"},
                                    {"NumGlue", "3"},
                                    {"GlueDiam", "0"},
                                    {"dSleeveRotation", "15"}}) {
    setTextChild(node, name, std::string_view(value));
  }
  const SleeveBodyOptions record = stent.readSleeveSupportRecord(node);
  EXPECT_EQ(record.topThickness, 2);
  EXPECT_EQ(record.botThickness, 0.75);
  // The lingual cut-out comes from the group, the mesial trim from the node. "True" with a capital
  // letter does not count as set, and GlueVert adds no bit to these flags.
  EXPECT_EQ(record.flags, SleeveBodyOptions::trimMesial | SleeveBodyOptions::cutOutLingual);
  EXPECT_EQ(record.glueCount, 3);
  // A stored diameter of 0 is replaced by 1.0.
  EXPECT_EQ(record.glueDiameter, 1.0);
  EXPECT_EQ(record.sleeveRotation, 15);
  // Without a printer the offset is 33 micrometres, given here in millimetres.
  EXPECT_EQ(record.printerOffset, 0.033);

  // Without a node the record stays empty: even the cut-out set in the group is left out, and the
  // glue diameter is 0 rather than 1.0.
  const SleeveBodyOptions none = stent.readSleeveSupportRecord(nullptr);
  EXPECT_EQ(none.flags, 0u);
  EXPECT_EQ(none.glueDiameter, 0);
}

TEST(DesignNodes, NumbersAndLookupsFollowTheNodeNames) {
  oxaStent stent;
  stent.getDesignDocument();
  tinyxml2::XMLElement* clamps = stent.findGroupNode(Clamp);
  for (const char* name : {"Clamp-1", "Clamp-2", "Clamp-4"}) {
    clamps->InsertEndChild(clamps->GetDocument()->NewElement(name));
  }
  // The lowest gap is taken: with 1, 2 and 4 in use the answer is 3, not 5.
  EXPECT_EQ(stent.getFreeElementNumber(Clamp), 3);
  EXPECT_EQ(stent.countElementsOfType(Clamp), 0) << "clamps without points do not count";
  // Names count from 1 and indices from 0. A name without a number gives index -1.
  EXPECT_EQ(getElementIndexFromType("Clamp-1"), 0);
  EXPECT_EQ(getElementIndexFromType("Clamp"), -1);
  EXPECT_EQ(getElementIndexFromType("Clamp-"), -1);
  // The group's name carries no number, and this function then answers 1, not -1.
  EXPECT_EQ(getElementNumberFromNodeName(clamps), 1);
  EXPECT_EQ(oxaStent::getElementKindOfType("SleeveSupport-36"), SleeveSupport);
  EXPECT_EQ(oxaStent::getElementKindOfType(""), NoProcess);
  // The bare node has no radius of its own, so the default 1.7 is found. An attribute on the node
  // then takes precedence.
  EXPECT_EQ(readDesignNumber(stent.findElementNode(Clamp, 0), "FootRadius"), 1.7);
  stent.findElementNode(Clamp, 0)->SetAttribute("FootRadius", "2.9");
  EXPECT_EQ(readDesignNumber(stent.findElementNode(Clamp, 0), "FootRadius"), 2.9);
  EXPECT_TRUE(stent.removeElementNode("Clamp-2"));
  EXPECT_FALSE(stent.findElementNode(Clamp, 1));

  stent.currentKind = Label;
  // With no elements listed, Label still reports index 0.
  EXPECT_EQ(stent.getCurrentElementIndex(), 0);
  stent.currentKind = SleeveSupport;
  stent.elements() = {{"Clamp-1", {}}, {"SleeveSupport-0", {}}, {"SleeveSupport-36", {}}};
  // Two elements are of this kind; the one numbered 36 becomes current, not the one numbered 0
  // that stands first.
  stent.activateElementKind(SleeveSupport);
  EXPECT_EQ(stent.getCurrentElement()->type, "SleeveSupport-36");
}

}  // namespace

namespace {

class ImplantHost final : public test::StandInHost {
 public:
  // Hands out plain pointers; the implants belong to the test and have to outlive the host's use.
  std::vector<oxaImplant*> getImplants() const override { return implants; }

  std::vector<oxaImplant*> implants;
};

TEST(SleeveSupports, EveryImplantGetsOneNodeByItsToothOnce) {
  // Quadrant and tooth form the number in the node's name: 1 and 6 give 16, found at index 15, and
  // 4 and 6 give 46, found at index 45.
  oxaImplant upper(1, 6), lower(4, 6);
  ImplantHost host;
  host.implants = {&upper, &lower};
  oxaStent stent;
  stent.setHost(&host);
  ASSERT_TRUE(stent.updateSleeveSupports());
  // The second update must find the nodes of the first, or each implant would be counted twice.
  ASSERT_TRUE(stent.updateSleeveSupports());
  const tinyxml2::XMLElement* node16 = stent.findElementNode(SleeveSupport, 15);
  ASSERT_TRUE(node16);
  ASSERT_TRUE(stent.findElementNode(SleeveSupport, 45));
  EXPECT_EQ(stent.countElementsOfType(SleeveSupport), 2);
  EXPECT_EQ(getChildText(node16, "TopThickness"), "        1.25");
  EXPECT_EQ(getChildText(node16, "BotThickness"), "        0.75");
  EXPECT_EQ(getChildText(node16, "bTrimWithModel"), "true");
  EXPECT_EQ(getChildText(node16, "NumGlue"), "2");
  EXPECT_EQ(stent.elements().size(), 2u);

  EXPECT_TRUE(stent.removeSleeveSupportOfImplant(&upper));
  EXPECT_FALSE(stent.findElementNode(SleeveSupport, 15));
  EXPECT_FALSE(stent.removeSleeveSupportOfImplant(&upper));

  // The node of the upper implant was removed above. With this flag set, the update does not bring
  // it back.
  stent.provisionalHolder = true;
  stent.updateSleeveSupports();
  EXPECT_FALSE(stent.findElementNode(SleeveSupport, 15)) << "an ordinary implant gets none";
}

}  // namespace

namespace {

TEST(ElementDisplay, KindsFadeAroundTheKindAtWork) {
  const struct {
    int currentKind;
    bool current;
    const char* type;
    double opacity;
  } cases[] = {{NoProcess, true, "Clamp-1", 1.0},       {Clamp, true, "Clamp-1", 0.5},
               {MucosaSupport, false, "Clamp-1", 0.05}, {Bridge, false, "BuccalWire-1", 0.7},
               {Clamp, false, "SleeveSupport-36", 0.9}, {Clamp, false, "Bridge-2", 0.25}};
  for (const auto& c : cases) {
    EXPECT_EQ(getElementOpacity(c.currentKind, c.current, c.type), c.opacity) << c.type;
  }
  EXPECT_EQ(getElementKindColour(SleeveSupport), (ElementColour{0, 0.4, 0.4}));
  // A kind without a colour gives an empty result, which callers have to test before use.
  EXPECT_FALSE(getElementKindColour(Waxup));
  EXPECT_TRUE(isHighlightedKind(Bridge));
  EXPECT_FALSE(isHighlightedKind(BuccalWire));
}

}  // namespace
