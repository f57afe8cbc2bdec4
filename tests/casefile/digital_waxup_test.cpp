#include "casefile/objects/digital_waxup.h"

#include <gmock/gmock.h>
#include <tinyxml2.h>

#include <cstring>
#include <numbers>

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "kernel/archive/archive_storage.h"
#include "kernel/archive/curves.h"
#include "kernel/archive/mesh.h"
#include "kernel/archive/model.h"
#include "kernel/mesh/flat_mesh.h"
#include "tests/support/scripted_prompts.h"

namespace {

using testing::ElementsAre;

std::string written(const oxaDWaxup& waxup) {
  ON_BinaryBuffer buffer;
  EXPECT_TRUE(waxup.Write(buffer));
  return buffer.Bytes();
}

template <class T>
T at(const std::string& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

std::vector<ToothKey> keysOf(const oxaDWaxup& waxup) {
  std::vector<ToothKey> keys;
  for (const auto& [key, tooth] : waxup.teeth()) keys.push_back(key);
  return keys;
}

TEST(DigitalWaxup, ANewWaxupWritesItsFourteenByteXmlItsIdAndNoTeeth) {
  oxaDWaxup waxup;
  const std::string bytes = written(waxup);
  ASSERT_EQ(bytes.size(), 4u + 4 + 14 + 16 + 4);
  EXPECT_EQ(at<std::int32_t>(bytes, 0), 2);
  EXPECT_EQ(at<std::uint32_t>(bytes, 4), 14u);
  EXPECT_EQ(bytes.substr(8, 14), std::string("<oxaDWaxup/>\n\0", 14));
  EXPECT_EQ(at<ON_UUID>(bytes, 22), waxup.id());
  EXPECT_EQ(at<std::int32_t>(bytes, 38), 0);
}

TEST(DigitalWaxup, TeethAreWrittenInKeyOrderAndReadBackWithoutSurfaces) {
  oxaDWaxup waxup;
  oxaPolyData surface;
  for (const ToothKey& key : {ToothKey{2, 1}, {1, 8}, {4, 3}}) {
    oxaDWaxupTooth& tooth = waxup.findTooth(key);
    tooth.centre = Point3f(key.first, key.second, 0.1f);
    tooth.archDirection = Vec3f(0.6f, 0.8f, 0);
    tooth.archNormal = Vec3f(-0.8f, 0.6f, 0);
    tooth.polyData = &surface;
  }
  const std::string bytes = written(waxup);
  ASSERT_EQ(bytes.size(), 42u + 3 * 84);
  for (const auto& [k, quadrant, position] : {std::tuple{0, 1, 8}, {1, 2, 1}, {2, 4, 3}}) {
    const std::size_t record = 42 + 84 * k;
    EXPECT_EQ(at<std::int32_t>(bytes, record), 2);
    EXPECT_EQ(at<std::int32_t>(bytes, record + 4), quadrant);
    EXPECT_EQ(at<std::int32_t>(bytes, record + 8), position);
    EXPECT_EQ(at<double>(bytes, record + 12), quadrant);
    EXPECT_EQ(at<double>(bytes, record + 12 + 8 * 3), double(0.6f));
  }

  oxaDWaxup read;
  ON_BinaryBuffer buffer(bytes);
  ASSERT_TRUE(read.Read(buffer));
  EXPECT_EQ(read.id(), waxup.id());
  EXPECT_THAT(keysOf(read), ElementsAre(ToothKey{1, 8}, ToothKey{2, 1}, ToothKey{4, 3}));
  for (const auto& [key, tooth] : read.teeth()) {
    EXPECT_EQ(tooth.polyData, nullptr);
    EXPECT_EQ(tooth.centre, waxup.teeth().at(key).centre);
    EXPECT_EQ(tooth.archNormal, waxup.teeth().at(key).archNormal);
  }
  EXPECT_EQ(written(read), bytes);
}

TEST(DigitalWaxup, ANewerRecordIsRefusedWithTheMessageAndAnyDamageFailsTheRead) {
  std::string bytes = written(oxaDWaxup());
  bytes.replace(0, 4, std::string("\3\0\0\0", 4));
  ScriptedPrompts prompts;
  ON_BinaryBuffer newer(bytes);
  newer.SetContext<UserPrompts>(&prompts);
  oxaDWaxup waxup;
  EXPECT_FALSE(waxup.Read(newer));
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].title, "Version conflict");
  EXPECT_TRUE(waxup.teeth().empty());

  oxaDWaxup full;
  full.findTooth({3, 6});
  const std::string whole = written(full);
  for (std::size_t size = 0; size < whole.size(); ++size) {
    ON_BinaryBuffer cut(whole.substr(0, size));
    EXPECT_FALSE(oxaDWaxup().Read(cut)) << size;
  }
  std::string counted = whole;
  counted.replace(38, 4, std::string("\2\0\0\0", 4));
  ON_BinaryBuffer tooMany(counted);
  EXPECT_FALSE(oxaDWaxup().Read(tooMany));
  std::string broken = whole;
  broken[18] = ' ';  // "<oxaDWaxup >", never closed
  ON_BinaryBuffer badXml(broken);
  EXPECT_FALSE(oxaDWaxup().Read(badXml));
}

TEST(DigitalWaxup, StepsWrapAndARemovedToothComesBackWithItsOwnSurface) {
  oxaDWaxup waxup;
  oxaPolyData a, b, c, again, stranger;
  waxup.findTooth({1, 1}).polyData = &a;
  waxup.findTooth({2, 1}).polyData = &b;
  waxup.findTooth({3, 1}).polyData = &c;
  EXPECT_EQ(waxup.nextTooth(&c)->second.polyData, &a);
  EXPECT_EQ(waxup.previousTooth(&a)->second.polyData, &c);
  EXPECT_EQ(waxup.nextTooth(&stranger)->second.polyData, &a);
  EXPECT_EQ(waxup.previousTooth(&b)->second.polyData, &a);

  // Deleted, inserted again with another surface and deleted again: each undo gives its own back.
  ASSERT_TRUE(waxup.removeToothByPolyData(&b));
  waxup.findTooth({2, 1}).polyData = &again;
  ASSERT_TRUE(waxup.removeToothByPolyData(&again));
  EXPECT_FALSE(waxup.hasToothAt({2, 1}));
  EXPECT_TRUE(waxup.restoreToothByPolyData(&again));
  EXPECT_EQ(waxup.teeth().at({2, 1}).polyData, &again);
  EXPECT_FALSE(waxup.restoreToothByPolyData(&b)) << "its position has a tooth";
  ASSERT_TRUE(waxup.removeToothByPolyData(&again));
  EXPECT_TRUE(waxup.restoreToothByPolyData(&b));
  EXPECT_EQ(waxup.teeth().at({2, 1}).polyData, &b);
  EXPECT_FALSE(waxup.removeToothByPolyData(&stranger));
}

/// A library of one arch along +x and an open crown for the key.
ONX_Model library(ToothKey key) {
  ONX_Model model;
  auto arch = std::make_shared<ON_NurbsCurve>(3, false, 2, 2);
  arch->m_knot = {0, 1};
  arch->m_cv = {{-20, 5, 0, 1}, {20, 5, 0, 1}};
  model.AddObject(arch);
  auto crown = std::make_shared<ON_Mesh>();
  crown->m_V = {{1, 1, 0}, {3, 1, 0}, {3, 2, 0}, {1, 2, 0}, {2, 1.5f, 4}};
  crown->m_F = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
  crown->SetUserString(u"ToothParams",
                       QString("%1 %2 0.5\n\n").arg(key.first).arg(key.second).toStdU16String());
  model.AddObject(crown);
  return model;
}

TEST(DigitalWaxup, AToothsRimCentreLandsOnThePointAndItsTangentFollowsTheDirection) {
  const Vec3d point(7, -3, 2);
  const Vec3d direction(std::cos(1.0), std::sin(1.0), 0.4);
  for (const int quadrant : {1, 2, 3, 4}) {
    const ToothKey key{quadrant, 5};
    oxaDWaxup waxup;
    const auto surface = waxup.loadToothModels(library(key), key, point, direction);
    ASSERT_TRUE(surface) << quadrant;
    const oxaDWaxupTooth& tooth = waxup.teeth().at(key);
    EXPECT_EQ(tooth.polyData, surface.get());
    EXPECT_EQ(tooth.centre, Point3f(2, 1.5f, 0));
    const double sign = quadrant == 1 || quadrant == 4 ? -1 : 1;
    EXPECT_NEAR(tooth.archDirection.x(), sign, 1e-6) << quadrant;
    EXPECT_NEAR(tooth.archNormal.y(), 1, 1e-6) << "from the tangent before its reversal";

    const ON_Xform placement = getObjectUserDataXform(surface.get());
    const ON_3dPoint centre = placement * ON_3dPoint(2, 1.5, 0);
    EXPECT_LT((centre - ON_3dPoint(point.x(), point.y(), point.z())).Length(), 1e-4);
    ON_3dVector along = placement * ON_3dVector(tooth.archDirection.x(), 0, 0);
    EXPECT_NEAR(std::atan2(along.y, along.x), 1.0, 1e-9) << quadrant;
  }
  oxaDWaxup waxup;
  EXPECT_FALSE(waxup.loadToothModels(library({1, 1}), {1, 2}, point, direction));
  EXPECT_TRUE(waxup.hasToothAt({1, 2}));
}

TEST(DigitalWaxup, SurfacesAreNamedAndKnownByTheirTooth) {
  EXPECT_EQ(waxupToothName({1, 1}), "DigitalWaxup-11");
  EXPECT_EQ(waxupToothName({4, 8}), "DigitalWaxup-48");
  EXPECT_EQ(waxupToothKey("DigitalWaxup-36"), (ToothKey{3, 6}));
  for (const char* other : {"DigitalWaxup", "DigitalWaxup-9", "DigitalWaxup-59", "Model-36"})
    EXPECT_FALSE(waxupToothKey(other)) << other;
}

}  // namespace
