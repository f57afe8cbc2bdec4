#include <cctype>
#include <cmath>
#include <sstream>

#include "kernel/base/log.h"
#include "kernel/nurbs/text/tokens.h"
#include "kernel/surfnet/net_text.h"

namespace Qsn {
namespace {

/// As for the NURBS text: no model reaches a thousand kilometres, so a node beyond comes from a
/// damaged text.
constexpr float kLargestCoordinate = 1e9f;
/// Nets are moved rigidly, so a normal keeps its length; past this it has been damaged.
constexpr float kLongestNormal = 1.5f;

/// The versions of the present writer, which numbers every node it refers to.
bool numbersEveryNode(int version) { return version == 2 || version == 8; }

bool isKeyword(std::string_view word, std::string_view keyword) {
  const auto lower = [](unsigned char c) { return std::tolower(c); };
  return std::ranges::equal(word, keyword, {}, lower, lower);
}

/// No count reserves memory or outlasts the text: every loop ends when the stream fails.
class NetReader {
 public:
  NetReader(std::istream& in, COffset_Grid& grid) : m_in(in), m_grid(grid) {
    useClassicLocale(m_in);
    m_net.patches = grid.patches;
  }

  std::optional<SavedNet> read() {
    readBody();
    if (m_in && m_net.hasTopology()) {
      require(m_sawTopology, "no topology");
      readSettings();
      repeat(next<int>(), [&] { m_net.faces.push_back(readFace()); });
      // What follows in version 3 are co-edges, which are made anew in any case. Any other writer
      // ends with the faces: more text means that a count slipped, and faces went unread.
      require(m_version == 3 || peekChar(m_in) == EOF, "text beyond the last face");
    }
    if (m_in) return std::move(m_net);
    logfile::diagnostics() << "The text of a surface net is damaged: " << m_fault << ".\n";
    return std::nullopt;
  }

 private:
  void require(bool condition, const char* fault) {
    if (condition || !m_in) return;
    m_fault = fault;
    m_in.setstate(std::ios::failbit);
  }

  template <class T>
  T next() {
    T value{};
    m_in >> value;
    return value;
  }
  bool nextFlag() { return next<int>() != 0; }
  Vec3f nextVector() { return Vec3f{next<float>(), next<float>(), next<float>()}; }
  /// Null for a number that names no node. Older writers wrote -1 for a point that they had not
  /// numbered; a number beyond the nodes, or any in a text of the present writer's, is damage.
  GridPointPtr nextNode() {
    const int number = next<int>();
    if (number >= 0 && number < m_nodes.count()) return m_nodes[number];
    require(number < 0 && !numbersEveryNode(m_version), "a node number that names no node");
    return nullptr;
  }

  /// A count that writers always leave at zero; anything else is a sign that the record slipped.
  void requireZero() { require(next<int>() == 0, "a record out of step"); }

  FaceState nextState() {
    const std::optional<FaceState> state = readFaceState(m_in);
    require(state.has_value(), "an unknown face state");
    return state.value_or(FaceState::Naked);
  }

  template <class Action>
  void repeat(int count, const Action& action) {
    require(count >= 0, "a negative count");
    for (int i = 0; i < count && m_in; ++i) action();
  }

  void readBody() {
    std::optional<int> nodeCount;
    std::optional<int> listCount;
    bool inNodes = false;
    for (int c = peekChar(m_in); m_in && c != EOF && !m_sawTopology; c = peekChar(m_in)) {
      if (!std::isalpha(c)) {
        require(std::isdigit(c) || c == '+' || c == '-', "a stray character");
        inNodes ? readNode() : readPolyline();
        continue;
      }
      const std::string word = readWord(m_in);
      if (isKeyword(word, "Nodes") || isKeyword(word, "Polylines")) {
        inNodes = isKeyword(word, "Nodes");
        (inNodes ? nodeCount : listCount) = next<int>();
      } else if (isKeyword(word, "Version")) {
        m_version = next<int>();
        m_net.version = m_version == 4 ? 2 : m_version;
      }
      m_sawTopology = isKeyword(word, "Topology");
    }
    require(nodeCount == m_nodes.count() && listCount == std::ssize(m_net.lists),
            "the records do not match their counts");
  }

  void readTangent(Quellorn::CGridPoint::Tangent& tangent) {
    tangent.active = nextFlag();
    tangent.flag = next<int>() > 0;
    tangent.direction = nextVector().normalized();
  }

  void readNode() {
    next<int>();
    const Vec3f position = nextVector();
    const auto withinModels = [&position](int k) {
      return std::abs(position[k]) <= kLargestCoordinate;
    };
    require(withinModels(0) && withinModels(1) && withinModels(2), "a node far beyond any model");
    const auto node = std::make_shared<Quellorn::CGridPoint>(position);
    node->normal = nextVector();
    // A normal is a direction, or none where the node has no surface yet.
    require(node->normal.isFinite() && node->normal.length() <= kLongestNormal,
            "a node normal that is no direction");
    if (m_net.version >= 2) {
      readTangent(node->tangentA);
      readTangent(node->tangentB);
      node->modified = false;
    }
    m_nodes.Add(node);
  }

  std::unique_ptr<iTorv::NurbsSurf> readSurface() {
    auto surface = std::make_unique<iTorv::NurbsSurf>(m_in);
    require(surface->isComplete(), "an unreadable NURBS");
    return surface;
  }

  void readPolyline() {
    auto list = std::make_unique<COffset_PointList>(m_grid);
    const int count = next<int>();
    if (m_net.version >= 1 && next<int>() == 2) list->setCurve(readSurface());
    // Older writers left a second point in the same place without a valid number.
    repeat(count, [&] { list->appendPoint(nextNode()); });
    if (m_net.version >= 7) list->setClosed(next<int>() == 1);
    list->setChanged(false);
    m_net.lists.push_back(std::move(list));
  }

  void readSettings() {
    PatchSettings& p = m_net.patches;
    p.setPatchMode(next<int>());
    // Older writers left the rest of the line empty; anything else must be the degree and size.
    std::istringstream rest(readLine(m_in));
    useClassicLocale(rest);
    if (std::string word; rest >> word) {
      rest.clear();
      rest.seekg(0);
      int degree = 0;
      int size = 0;
      std::string extra;
      require((rest >> degree >> size) && !(rest >> extra), "an unreadable patch degree");
      p.patchDegree = degree;
      p.approxSize = size;
    }
    if (m_net.version >= 6) {
      m_in >> p.fitTolerance >> p.surfaceMode >> p.trimmedFitMode;
      p.depthTest = nextFlag();
    }
    p.netParamA = next<double>();
    next<double>();
    p.netParamC = next<double>();
    if (m_net.version >= 8) {
      p.fitFlagA = nextFlag();
      p.fitFlagB = nextFlag();
    }
  }

  void readHeader() {
    require(peekTokenKind(m_in, false) == TokenKind::GeoObject && CGeoObject().read(m_in),
            "a face or loop without its header");
  }

  SavedFace readFace() {
    SavedFace face;
    readHeader();
    face.state = nextState();
    if (face.state == FaceState::Imprint) m_in >> face.nu >> face.nv;
    face.builtState = nextState();
    const bool withGeometry = next<int>() == 1;
    if (withGeometry && face.state == FaceState::Trimmed) {
      face.trimmedFace = std::make_unique<CFace>();
      require(::readFace(*face.trimmedFace, m_in), "an unreadable trimmed face");
    } else if (withGeometry) {
      face.surface = readSurface();
    }
    requireZero();
    repeat(next<int>(), [&] { face.loops.push_back(readLoop()); });
    return face;
  }

  MK::List<GridPointPtr> readLoop() {
    MK::List<GridPointPtr> nodes;
    readHeader();
    requireZero();
    repeat(next<int>(), [&] {
      nodes.Add(nextNode());
      if (m_net.version >= 5) next<int>();  // The polyline, which the nodes decide.
    });
    return nodes;
  }

  std::istream& m_in;
  COffset_Grid& m_grid;
  SavedNet m_net;
  MK::List<GridPointPtr> m_nodes;
  /// As the text states it; "4" reads as version 2 but was not written by the present writer.
  int m_version = 0;
  bool m_sawTopology = false;
  const char* m_fault = "a number is missing";
};

}  // namespace

std::optional<SavedNet> readNetText(std::istream& in, COffset_Grid& grid) {
  return NetReader(in, grid).read();
}

}  // namespace Qsn
