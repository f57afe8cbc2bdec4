// An implant of a lab's order whose direction is no unit vector is named, and takes no screw axis
// of its length times 15 mm into the mesh.

#include <gtest/gtest.h>
#include <vtkPolyData.h>

#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <sstream>

#include "imports/partner/prentix_data.h"
#include "tests/support/damage_table.h"

namespace {

std::string implantAlong(const std::string& x, const std::string& dx, const std::string& dz) {
  return R"({"Position":{"@x":")" + x + R"(","@y":"0","@z":"0"},"Direction":{"@x":")" + dx +
         R"(","@y":"0","@z":")" + dz + R"("},)" +
         R"("Kit":{"ID":{"@value":"1"},"Name":{"@value":"Fubo 4.3"},"System":{"@value":"Fubo"}}})";
}

std::string orderOf(const std::string& middleDx, const std::string& middleDz) {
  return R"({"a.3ox":{"O":{"Implants":{"ToothIndex":[)" + implantAlong("0", "0", "1") + "," +
         implantAlong("10", middleDx, middleDz) + "," + implantAlong("20", "0", "1") + "]}}}}";
}

struct Axes {
  bool read = false;
  vtkSmartPointer<vtkPolyData> mesh;
  QStringList problems;
};

Axes axesOf(const std::string& order) {
  Axes axes;
  oxaPrentixData data;
  std::istringstream in(order);
  axes.read = data.readJson(in);
  if (axes.read) axes.mesh = data.buildScrewAxisMesh(axes.problems);
  return axes;
}

TEST(SilentReaders, AnImplantOfTheOrderWithoutAUnitDirectionIsNamed) {
  const struct {
    const char* dx;
    const char* dz;
    bool named;
  } cases[] = {
      {"0", "1", false},         {"0.6", "0.8", false},     {"0", "1.004", false},
      {"0", "2147483647", true}, {"2147483647", "1", true}, {"0", "0.5", true},
      {"0", "0.001", true},      {"0.6", "0.6", true},
  };
  for (const auto& [dx, dz, named] : cases) {
    SCOPED_TRACE(std::string(dx) + " " + dz);
    const Axes axes = axesOf(orderOf(dx, dz));
    ASSERT_TRUE(axes.read);
    ASSERT_NE(axes.mesh, nullptr);
    double bounds[6];
    axes.mesh->GetBounds(bounds);
    // No axis reaches beyond its 15 mm, 1.2 mm round and capped.
    EXPECT_LE(bounds[5], 15 + 1.2 + 0.01);
    ASSERT_EQ(axes.problems.size(), named ? 1 : 0);
    if (named) {
      EXPECT_TRUE(axes.problems[0].contains("position 2") && axes.problems[0].contains("direction"))
          << axes.problems[0].toStdString();
    }
  }
}

// Damage to the key that lists the implants leaves them where no axis is made of them: they are
// named, as are implants that stand outside the list for any other reason.
TEST(SilentReaders, ImplantsOutsideTheOrdersListAreNamed) {
  const std::string sound = orderOf("0", "1");
  for (const char* key : {"ToothIndx", "ToothIndex2", "TOOTHINDEX", "Tooth Index"}) {
    SCOPED_TRACE(key);
    std::string order = sound;
    order.replace(order.find("ToothIndex"), 10, key);
    const Axes axes = axesOf(order);
    ASSERT_TRUE(axes.read);
    EXPECT_EQ(axes.mesh, nullptr);
    ASSERT_EQ(axes.problems.size(), 1);
    EXPECT_TRUE(axes.problems[0].startsWith("3 implants of the order stand outside its list"))
        << axes.problems[0].toStdString();
  }
  EXPECT_TRUE(axesOf(sound).problems.isEmpty());
}

/// Whether the order still reads as a sound one: three implants, each with numbers for its
/// position near the jaw and a unit direction, and its kit.
bool looksSound(const std::string& order) {
  const auto parsed = nlohmann::json::parse(order, nullptr, false);
  static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
  const auto vector = [&](const nlohmann::json& v) -> std::optional<std::array<double, 3>> {
    std::array<double, 3> values{};
    int k = 0;
    for (const char* axis : {"@x", "@y", "@z"}) {
      if (!v.is_object() || !v.contains(axis) || !v[axis].is_string()) return std::nullopt;
      std::string text = v[axis];
      std::erase(text, ' ');
      if (!std::regex_match(text, number)) return std::nullopt;
      values[k++] = std::stod(text);
    }
    return values;
  };
  try {
    const auto& implants = parsed.at("a.3ox").at("O").at("Implants").at("ToothIndex");
    if (implants.size() != 3) return false;
    for (const auto& implant : implants) {
      const auto position = vector(implant.at("Position"));
      const auto direction = vector(implant.at("Direction"));
      if (!position || !direction) return false;
      if (std::ranges::any_of(*position, [](double x) { return std::abs(x) > 1000; })) {
        return false;
      }
      const double length = std::hypot((*direction)[0], (*direction)[1], (*direction)[2]);
      if (std::abs(length - 1) > 0.01) return false;
      for (const char* key : {"ID", "Name", "System"}) {
        if (!implant.at("Kit").at(key).at("@value").is_string()) return false;
      }
    }
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  return true;
}

std::vector<double> shapeOf(const vtkSmartPointer<vtkPolyData>& mesh) {
  if (!mesh) return {};
  double bounds[6];
  mesh->GetBounds(bounds);
  std::vector<double> shape(bounds, bounds + 6);
  shape.push_back(static_cast<double>(mesh->GetNumberOfPoints()));
  return shape;
}

TEST(SilentReaders, NoDamagedOrderLosesOrStretchesAnAxisUntoldWhereItsTextShowsTheDamage) {
  const std::string sound = orderOf("0", "1");
  const std::vector<double> soundShape = shapeOf(axesOf(sound).mesh);
  std::mt19937 random(66);
  test::DamageTable table("lab order");
  for (int trial = 0; trial < 1500; ++trial) {
    std::string order = sound;
    // The damage falls on the implants, most of it on their numbers, where it is hardest to see.
    const std::size_t first = order.find('[');
    const std::size_t place = first + random() % (order.size() - first);
    const std::size_t digit = order.find_first_of("0123456789", place);
    const std::size_t at = random() % 3 != 0 && digit != std::string::npos ? digit : place;
    switch (random() % 4) {
      case 0:
        order.erase(at, 1 + random() % 4);
        break;
      case 1:
        order[at] = "0123456789.-e\" x"[random() % 16];
        break;
      case 2:
        order.insert(at, std::string(1, "0123456789.-e"[random() % 13]));
        break;
      default:
        order.replace(at, 1, "2147483647");
    }
    const Axes axes = axesOf(order);
    table.add(axes.read, !axes.problems.empty(), shapeOf(axes.mesh) == soundShape,
              looksSound(order));
  }
  table.print();
  EXPECT_EQ(table.silentWhereSeen, 0);
}

}  // namespace
