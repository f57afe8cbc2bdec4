/*
 * Reads a file of drilling plans, logs what it holds and, when there are exactly two plans, poses
 * the device for the positions they share by name. The text is first cleared of comment and blank
 * lines and parsed as JSON; helpers then walk from plan to position to legs and check the kind of
 * each value they use. A wrong kind is thrown as an error that names its place, and the reader at
 * the end catches it and returns false. What was logged or drawn up to that point remains.
 */
#include "guide/device/plan_comparison.h"

#include <QString>
#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "guide/device/stewart_platform.h"
#include "kernel/base/log.h"
#include "support/files/files.h"

namespace {

using Json = nlohmann::ordered_json;

/// A value of the wrong kind, and where it stands.
struct PlanFileError {
  std::string where;
  std::string what;
};

template <class... Parts>
void say(const Parts&... parts) {
  auto out = logfile::diagnostics();
  (out << ... << parts);
}

// A fresh stream prints six significant digits whatever the log stream is set to: 301.535 stays as
// it is, 1234.5678 becomes 1234.57. Only the text is rounded; the pose is solved with the full
// value.
std::string printed(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

void require(bool holds, const std::string& where, const char* what) {
  if (!holds) throw PlanFileError{where, what};
}

/// The name and value of an object's first member.
std::pair<std::string, const Json*> firstMember(const Json& object, const std::string& where) {
  require(object.is_object() && !object.empty(), where, "an object with a member is expected");
  // The pointer refers into the parsed document, so the result must not outlive it. Further
  // members of the object are ignored here.
  return {object.begin().key(), &object.begin().value()};
}

const Json& positionsOf(const Json& plan, const std::string& planName) {
  require(plan.is_array(), "plan \"" + planName + "\"", "a list of positions is expected");
  return plan;
}

struct Leg {
  std::string name;
  std::optional<double> length;  ///< Of a leg with a coarse and a fine setting.
  long long coarse = 0;
  double fine = 0;
};

std::vector<Leg> legsOf(const Json& legs, const std::string& where) {
  require(legs.is_object(), where, "an object of legs is expected");
  std::vector<Leg> result;
  for (const auto& [name, settings] : legs.items()) {
    const std::string at = where + ", leg \"" + name + "\"";
    require(settings.is_object(), at, "an object of settings is expected");
    Leg leg;
    leg.name = name;
    // The two settings are told apart by order and not by name: the first is the coarse one, the
    // second the fine one. This relies on ordered_json, which keeps members as the file lists
    // them, where a sorted object would order them by name.
    if (settings.size() == 2) {
      const Json& coarse = settings.begin().value();
      const Json& fine = std::next(settings.begin()).value();
      require(coarse.is_number_integer(), at, "the coarse setting must be an integer");
      require(fine.is_number(), at, "the fine setting must be a number");
      leg.coarse = coarse.get<long long>();
      leg.fine = fine.get<double>();
      // One coarse step counts 10 and one fine step 1. Coarse 5 with fine 0 gives 289.035; coarse
      // 6 with fine 2.5 gives (0.25 + 6 - 5) * 10 + 289.035 = 301.535.
      leg.length = (leg.fine / 10 + static_cast<double>(leg.coarse) - 5) * 10 + 289.035;
    }
    // A leg without exactly two settings is kept too, with no length. Dropping it would shift the
    // index of the legs after it, from which evaluatePosition derives the slot.
    result.push_back(leg);
  }
  return result;
}

/// Prints the legs with `label` and poses the device for them, at the drill height `height`.
void evaluatePosition(CSPlatform& device, const std::string& planName,
                      const std::string& positionName, const std::vector<Leg>& legs,
                      const char* label, double height) {
  LegLengths lengths{};
  std::array<bool, 6> filled{};
  for (std::size_t i = 0; i < legs.size(); ++i) {
    say("LegName=", legs[i].name, " ");
    if (!legs[i].length) continue;
    say(label, printed(*legs[i].length), "\n");
    // The file counts the legs from the device's last one.
    const std::size_t slot = (i + 5) % 6;
    lengths[slot] = *legs[i].length;
    filled[slot] = true;
  }
  const std::string position = "position \"" + positionName + "\" of plan \"" + planName + "\"";
  // Slots are counted instead of legs, since a leg without a length fills none. Leaving here keeps
  // the device untouched.
  if (std::ranges::count(filled, true) < 6) {
    say("Not all six legs of ", position, " are given: it is not evaluated\n");
    return;
  }

  C3DTransformation pose;
  Vec3d angles;
  // Set before the pose is solved and drawn, because writeDeviceGeometry reads it for the height
  // of the drill point. It is put back below whether or not a pose was found, as the same device
  // serves the next position.
  const double formerHeight = std::exchange(device.drillPointHeight, height);
  if (device.findTrafo(lengths, pose, angles)) {
    const QString name = fileNamePart(QString::fromStdString(planName)) + "-" +
                         fileNamePart(QString::fromStdString(positionName)) + ".out";
    device.writeDeviceGeometry(pose, name.toStdString());
  } else {
    say("No pose of the device takes the legs of ", position, "\n");
  }
  device.drillPointHeight = formerHeight;
}

void comparePlansAB(const std::pair<std::string, const Json*>& planA,
                    const std::pair<std::string, const Json*>& planB) {
  const auto& [nameA, valueA] = planA;
  const auto& [nameB, valueB] = planB;
  say("Name of Plan A=", nameA, "\n");
  CSPlatform device;
  device.computePlan({5, 5, 5, 5, 5, 5});
  // Both plans are checked before the loop, so a second plan of the wrong kind stops the run
  // before any position is evaluated.
  const Json& positionsA = positionsOf(*valueA, nameA);
  const Json& positionsB = positionsOf(*valueB, nameB);
  say("Plan contains ", positionsA.size(), " Coordinate values\n");
  for (const Json& positionA : positionsA) {
    const auto [name, legsA] = firstMember(positionA, "a position of plan \"" + nameA + "\"");
    say("name of Position=", name, "\n");
    evaluatePosition(device, nameA, name,
                     legsOf(*legsA, "plan \"" + nameA + "\", position \"" + name + "\""),
                     "LA = ", 97.5);
    for (const Json& positionB : positionsB) {
      const auto [nameOfB, legsB] = firstMember(positionB, "a position of plan \"" + nameB + "\"");
      // The search goes on after a match, so each position of plan B with this name is evaluated.
      // Positions that occur in plan B alone are not evaluated, only printed later.
      if (nameOfB != name) continue;
      say("name of Position=", name, " relocated in plan B \n");
      evaluatePosition(device, nameB, name,
                       legsOf(*legsB, "plan \"" + nameB + "\", position \"" + name + "\""),
                       "LB = ", 97);
    }
  }
}

void printPlan(const std::string& planName, const Json& plan) {
  say("Name of Plan=", planName, "\n");
  const Json& positions = positionsOf(plan, planName);
  say("Plan contains ", positions.size(), " Coordinate values\n");
  for (const Json& position : positions) {
    const auto [name, legs] = firstMember(position, "a position of plan \"" + planName + "\"");
    say("name of Position=", name, "\n");
    for (const Leg& leg : legsOf(*legs, "plan \"" + planName + "\", position \"" + name + "\"")) {
      say("LegName=", leg.name, " ");
      // A leg without a length has no coarse and fine values to show, so only its name is printed.
      if (leg.length) say("value=", leg.coarse, " ", printed(leg.fine), "\n");
    }
  }
}

}  // namespace

bool readPlanFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  if (!file) {
    say("The plan file ", path.string(), " cannot be opened\n");
    return false;
  }
  std::string text;
  for (std::string line; std::getline(file, line);) {
    // Files with CRLF line ends leave a '\r' here; unless it is removed, a blank line would not
    // count as empty.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // JSON itself has no comments, so these lines must go before parsing. Only a '#' in the first
    // column counts; an indented one stays in the text and makes the parse fail.
    if (line.empty() || line.front() == '#') {
      say("skipping line=", line, "\n");
      continue;
    }
    text += line + "\n";
  }

  // With exceptions turned off, a syntax error yields a discarded value, which is tested next. A
  // file of nothing but comments ends there too, as empty text is not valid JSON.
  const Json plans = Json::parse(text, nullptr, false);
  if (plans.is_discarded() || !plans.is_array()) {
    say("The plan file ", path.string(), " holds no list of plans\n");
    return false;
  }
  say("reading ", plans.size(), "plans\n");
  try {
    if (plans.size() == 2) {
      comparePlansAB(firstMember(plans[0], "the first plan"),
                     firstMember(plans[1], "the second plan"));
    }
    for (const Json& plan : plans) {
      // An entry that is not an object with exactly one member is passed over silently here,
      // whereas the comparison above throws for one that is no object or is empty.
      if (plan.is_object() && plan.size() == 1) printPlan(plan.begin().key(), plan.begin().value());
    }
  } catch (const PlanFileError& error) {
    say("The plan file ", path.string(), " stops at ", error.where, ": ", error.what, "\n");
    return false;
  }
  return true;
}
