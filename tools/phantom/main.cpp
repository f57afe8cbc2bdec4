/*
 * Turns the command line into a Request and writes the files it asks for: either a single cast, or
 * a CT series, a scan and the truth that describes them. parse() first reads the options in any
 * order, then checks how they combine, and lastly lays the patient's preset under what was asked
 * for. main() makes nothing until all of that has passed. It exits with 0 on success, 2 for bad
 * arguments and 1 for any other failure that throws a standard exception.
 */
#include <charconv>
#include <iostream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "tools/phantom/cast.h"
#include "tools/phantom/phantom.h"

namespace {

// Printed after the message when arguments are bad. The defaults in brackets are plain text, so a
// changed default or limit has to be changed here by hand.
constexpr std::string_view kUsage = R"(usage: phantom FOLDER [options]
Writes a synthetic lower jaw: FOLDER/dicom, FOLDER/scan.stl and FOLDER/truth.json.
  --voxel MM      voxel size of the CT (0.3)
  --noise HU      standard deviation of its noise (25)
  --triangles N   size of the scan (200000)
  --holes N       holes in the scan (0)
  --islands N     loose patches beside the scan (0)
  --aligned       leave the scan on the CT
  --brick         put the sample reference brick over the front teeth, in the CT and the scan
  --pyramid       put the partner edition's sample reference pyramid there instead, in the CT
  --bite          a patient who bites: both jaws with real crowns in occlusion, a crown of metal,
                  a chin rest, dark marrow along the canals, grey values that are not HU (noise 40);
                  the scan is of the lower jaw
  --upper         with --bite, the scan is of the upper jaw instead
  --overbite MM   with --bite, the rows interlock as a patient's do: every upper crown set down
                  among the lower ones until it touches them, the upper incisors MM over the
                  lower ones and in front of them (0, the rows raised until they touch at the
                  left second molars)
  --curve SHARE   with --overbite, each lower crown's top stands SHARE as far above or below
                  the row's mean as the crowns give it (1): flatter, the rows meet nearer one
                  height
  --upper-gap     with --bite, the upper 14 and 15 are missing, their ridge healed and lower
  --grey-marrow   trabecular bone, and 15 mm of each canal without a lining through marrow as
                  grey as its lumen
  --cast KIND     writes only FOLDER/cast.stl: a plaster cast's scan in its scanner's frame, of
                  the lower jaw, the upper jaw of the patient who bites, or the lower row of real
                  crowns joined on a plinth (KIND lower, upper or crowns); --triangles (100000)
                  and --holes (6) apply
  --cbct          grey values as an uncalibrated cone-beam CT gives them (air near -760, soft
                  tissue near -200), the gaps' ridges fainter than the jaw beside them (noise 40)
)";

// The flags ending in Given tell a typed value from a default, which matters because the cast and
// the patients' presets bring defaults of their own.
struct Request {
  std::filesystem::path folder;
  phantom::VolumeOptions volume{.voxelSize = 0.3};
  phantom::ScanOptions scan{.triangles = 200'000};
  bool noiseGiven = false;
  bool greyMarrow = false;
  std::optional<phantom::CastOptions> cast;
  bool trianglesGiven = false, holesGiven = false;
};

// Throws std::invalid_argument for whatever it can't accept, which main() answers with the usage
// text.
Request parse(std::span<char*> arguments) {
  Request request;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string name = arguments[i];
    // Takes the next argument as the value and moves i past it, so "--noise --bite" fails on
    // "--bite" as a number. The limits must have the field's own type, 0.0 for a double, or Number
    // can't be deduced.
    const auto read = [&]<class Number>(Number& value, Number low, Number high) {
      const std::string_view text = ++i < arguments.size() ? arguments[i] : "";
      const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
      // The whole text has to be a number, so "0.3mm" is refused, and so is a missing value, read
      // as empty text. The range test is written as a negation because NaN, which from_chars
      // accepts, fails every comparison.
      if (error != std::errc() || end != text.end() || !(value >= low && value <= high)) {
        throw std::invalid_argument("bad value for " + name);
      }
    };
    if (name == "--voxel") {
      read(request.volume.voxelSize, 0.08, 5.0);
    } else if (name == "--noise") {
      read(request.volume.noise, 0.0, 1000.0);
      request.noiseGiven = true;
    } else if (name == "--triangles") {
      read(request.scan.triangles, 1000, 4'000'000);
      request.trianglesGiven = true;
    } else if (name == "--holes") {
      read(request.scan.holes, 0, 12);
      request.holesGiven = true;
    } else if (name == "--cast") {
      const auto kind = phantom::castKindNamed(++i < arguments.size() ? arguments[i] : "");
      if (!kind) throw std::invalid_argument("bad value for --cast");
      // Starts from the cast's own defaults; --triangles and --holes are carried over after the
      // loop, so they may stand before or after --cast.
      request.cast = phantom::CastOptions{.kind = *kind};
    } else if (name == "--islands") {
      read(request.scan.islands, 0, 12);
    } else if (name == "--aligned") {
      request.scan.scanToVolume = {};
    } else if (name == "--brick") {
      // The CT and the scan show one patient, so options that concern both are set in both, here
      // and for the bite, overbite, curve and upper gap.
      request.volume.brick = request.scan.brick = true;
    } else if (name == "--pyramid") {
      request.volume.pyramid = true;
    } else if (name == "--bite") {
      request.volume.bite = request.scan.bite = true;
    } else if (name == "--upper") {
      request.scan.upper = true;
    } else if (name == "--overbite") {
      read(request.volume.overbite, 0.0, 6.0);
      request.scan.overbite = request.volume.overbite;
    } else if (name == "--curve") {
      read(request.volume.curve, 0.0, 1.5);
      request.scan.curve = request.volume.curve;
    } else if (name == "--upper-gap") {
      request.volume.upperGap = request.scan.upperGap = true;
    } else if (name == "--grey-marrow") {
      request.greyMarrow = true;
    } else if (name == "--cbct") {
      request.volume.uncalibrated = true;
    } else if (name.starts_with('-') || !request.folder.empty()) {
      // The first argument without a dash is the folder; a second one ends up here, as does any
      // unknown option.
      throw std::invalid_argument("unknown argument " + name);
    } else {
      request.folder = name;
    }
  }
  if (request.folder.empty()) throw std::invalid_argument("no folder given");
  if (request.cast) {
    if (request.trianglesGiven) request.cast->triangles = request.scan.triangles;
    if (request.holesGiven) request.cast->holes = request.scan.holes;
  }
  // Checked after the loop so that "--upper --bite" works as well as "--bite --upper".
  if (request.scan.upper && !request.volume.bite)
    throw std::invalid_argument("--upper needs --bite");
  if (request.volume.overbite > 0 && !request.volume.bite)
    throw std::invalid_argument("--overbite needs --bite");
  if (request.volume.upperGap && !request.volume.bite)
    throw std::invalid_argument("--upper-gap needs --bite");
  // An overbite of 0 counts as none. Comparing with 1 exactly is sound, as 1 has an exact double
  // and is what "1" parses to.
  if (request.volume.curve != 1 && request.volume.overbite == 0)
    throw std::invalid_argument("--curve needs --overbite");
  // Leaves at most one of the two presets below to apply.
  if (request.volume.uncalibrated && request.volume.bite)
    throw std::invalid_argument("--cbct and --bite are two patients");
  // A patient's own CT keeps what the command line asked of it.
  const auto patient = [&](phantom::VolumeOptions options) {
    // Noise is carried over only if typed, otherwise the preset's own value stands. The fields
    // below are copied regardless; a new volume option has to be added here, or --bite and --cbct
    // would drop it.
    if (request.noiseGiven) options.noise = request.volume.noise;
    options.brick = request.volume.brick;
    options.pyramid = request.volume.pyramid;
    options.overbite = request.volume.overbite;
    options.curve = request.volume.curve;
    options.upperGap = request.volume.upperGap;
    return options;
  };
  if (request.volume.uncalibrated)
    request.volume = patient(phantom::cbctVolumeOptions(request.volume.voxelSize));
  if (request.volume.bite)
    request.volume = patient(phantom::biteVolumeOptions(request.volume.voxelSize));
  // Comes last because the presets replace request.volume as a whole and would undo it.
  if (request.greyMarrow) phantom::throughGreyMarrow(request.volume);
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Request request = parse({argv + 1, argv + argc});
    // A cast needs no CT, so it leaves before the check on the dicom folder.
    if (request.cast) {
      std::filesystem::create_directories(request.folder);
      phantom::writeStl(phantom::makeCast(*request.cast), request.folder / "cast.stl");
      return 0;
    }
    const std::filesystem::path dicom = request.folder / "dicom";
    // Stops before the volume is made, so that slices of two series never mix in one folder. An
    // empty folder is accepted; exists() comes first because is_empty() throws on a missing path.
    if (exists(dicom) && !is_empty(dicom)) {
      throw std::runtime_error(dicom.string() + " already holds files");
    }
    phantom::writeDicomSeries(phantom::makeVolume(request.volume), dicom);
    phantom::writeStl(phantom::makeScan(request.scan), request.folder / "scan.stl");
    // Takes the placement and brick from the scan's options and the rest from the volume's, after
    // parse() has settled both.
    phantom::writeTruth(request.scan.scanToVolume, request.folder / "truth.json",
                        request.scan.brick, request.volume.bite, request.volume.canalStretches,
                        request.volume.rows());
    return 0;
  } catch (const std::invalid_argument& error) {
    // This handler must stand before the one for std::exception, the base class, which would
    // otherwise catch bad arguments too and leave out the usage text.
    std::cerr << "phantom: " << error.what() << '\n' << kUsage;
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "phantom: " << error.what() << '\n';
    return 1;
  }
}
