// The text form of a knot vector:
//
//   p=2 n=4 ClampedEnd NonUniform
//   [0,3]
//   0 3
//   1 1 ...
//
// n counts the independent control points. A `Uniform` vector ends after its first line and has
// knots one apart. A cyclic vector lists the knots up to U[n+1] only.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "kernel/base/log.h"
#include "kernel/nurbs/knots/knots.h"
#include "kernel/nurbs/text/tokens.h"

namespace {

constexpr std::string_view kEndWords[] = {"ClampedEnd", "OpenEnd", "CyclicEnd"};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

bool fail(int cause) {
  logfile::diagnostics() << "unhealthy cause " << cause << '\n';
  return false;
}

// Reads "<anything><key>=<value>". The three ways to fail are numbered from `firstCause`.
bool readAssignment(std::istream& in, char key, int firstCause, int& value) {
  constexpr int kLongestLead = 127;
  std::string lead;
  in >> std::ws;
  while (in.good() && std::ssize(lead) < kLongestLead && in.peek() != '=' && in.good()) {
    lead += static_cast<char>(in.get());
  }
  if (key == 'p' && (lead.empty() || !in.good())) {
    logfile::diagnostics() << "unhealthy 'p=' not present in file, s='" << lead << "'\n";
    return false;
  }

  // Nothing stands in front of the key but blanks: other text there was left by damage.
  const std::size_t start = lead.find_first_not_of(" \t\r\n");
  const bool alone = start != std::string::npos && lead.substr(start) == std::string(1, key);
  const int fault = !lead.ends_with(key) ? 0
                    : in.get() != '='    ? 1
                    : !alone             ? 0
                    : !(in >> value)     ? 2
                                         : -1;
  if (fault < 0) return true;
  fail(firstCause + fault);
  if (firstCause + fault <= 6) {
    logfile::diagnostics() << (lead.empty() ? "empty string." : "s='" + lead + "'") << '\n';
  }
  return false;
}

std::optional<Interval> readRangeIfPresent(std::istream& in) {
  if (peekChar(in) != '[') return std::nullopt;
  char punctuation = 0;
  double a = 0;
  double b = 0;
  in >> punctuation >> a >> punctuation >> b >> punctuation;
  if (!(b - a >= 2.2e-15)) return std::nullopt;
  return Interval(a, b);
}

/// Alike from knot `first` on, but for what the vector merges as one knot.
bool sameKnots(const std::vector<double>& a, const std::vector<double>& b, int first) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = first; i < a.size(); ++i) {
    if (!(std::abs(a[i] - b[i]) <= knots::kTolerance * std::max(1.0, std::abs(a[i])))) return false;
  }
  return true;
}

// Grows with the text that is there, not with the count that the text claims.
std::vector<double> readKnotList(std::istream& in, int count) {
  std::vector<double> sequence;
  double value = 0;
  int multiplicity = 0;
  while (std::ssize(sequence) < count && in >> value >> multiplicity) {
    const int missing = count - static_cast<int>(sequence.size());
    // A writer lists no more knots than the vector holds.
    if (multiplicity < 1 || multiplicity > missing) in.setstate(std::ios::failbit);
    sequence.insert(sequence.end(), std::clamp(multiplicity, 0, missing), value);
  }
  return sequence;
}

}  // namespace

knots::knots(std::istream& in) {
  useClassicLocale(in);
  if (!readText(in)) markUnhealthy();
}

bool knots::readText(std::istream& in) {
  int p = 0;
  int n = 0;
  if (!readAssignment(in, 'p', 2, p) || !readAssignment(in, 'n', 5, n)) return false;
  if (p < 0 || p > kMaxDegree) return fail(4);
  if (n < 0 || n > kMaxLastIndex) return fail(7);

  const std::string endWord = readWord(in);
  const std::string uniformityWord = readWord(in);
  if (!in) return fail(8);
  const auto endCondition = std::ranges::find_if(
      kEndWords, [&](std::string_view word) { return equalsIgnoringCase(endWord, word); });
  const bool uniform = equalsIgnoringCase(uniformityWord, "Uniform");
  // Any other word is a damaged one, and what follows it cannot be trusted.
  if (endCondition == std::end(kEndWords) ||
      (!uniform && !equalsIgnoringCase(uniformityWord, "NonUniform"))) {
    logfile::diagnostics() << "unknown knot words '" << endWord << "' '" << uniformityWord << "'\n";
    return fail(10);
  }
  m_end = static_cast<EndCondition>(endCondition - std::begin(kEndWords));
  m_uniformity = uniform ? Uniform : NonUniform;

  const std::optional<Interval> range = readRangeIfPresent(in);
  std::vector<double> sequence;
  if (m_uniformity == NonUniform) sequence = readKnotList(in, n + p + 2);
  if (!in) return fail(9);

  if (m_uniformity == Uniform) {
    makeUniform(n, p, 0, std::max(1, n - p + 1));
  } else {
    const std::vector<double> listed = sequence;
    assign(std::move(sequence), isCyclic() ? n + p : n, p);
    // From U[p] on, knots that the vector derives, as a cyclic one's closing ones, are listed as
    // it derives them: where the text lists others, it was damaged.
    if (m_healthy && !sameKnots(listedKnots(), listed, p)) return fail(11);
  }
  if (range && m_p > 0) {
    // The closing knot of a cyclic vector is derived, and may differ from the text by rounding.
    const auto snap = [](double x, double to) {
      return std::abs(x - to) < kTolerance / 2 ? to : x;
    };
    m_range = Interval(snap(range->start, start()), snap(range->end, end()));
  }
  return m_healthy;
}

// Whether the first line alone brings back these knots and this range.
bool knots::isRegeneratedByText() const {
  if (m_p == 0) return true;
  const int n = getNumCtrlPts() - 1;
  return m_uniformity == Uniform && !isTrimmed() &&
         knots(n, m_p, 0, std::max(1, n - m_p + 1), m_end).m_sequence == m_sequence;
}

std::vector<double> knots::listedKnots() const {
  std::vector<double> listed = m_sequence;
  if (isCyclic()) {
    listed.resize(m_n + 2);
    // U[n+1] follows from the period and is written as a copy of U[n], unless it closes a polygon
    // with a span that is not as long as the first.
    const bool isImplied =
        m_p > 1 || std::abs((end() - listed[m_n]) - (listed[2] - start())) < 1e-12;
    if (isImplied) listed.back() = listed[m_n];
  }
  return listed;
}

bool knots::write(std::ostream& out) const {
  if (!m_healthy) {
    logfile::diagnostics() << "Uh, Oh, try to export a corrupt knot-vector......\n"
                           << "Uh, Oh, still corrupt after repair knot-vector......\n";
    return false;
  }
  useClassicLocale(out);
  out << "p=" << m_p << " n=" << getNumCtrlPts() - 1 << ' ' << kEndWords[m_end] << ' ';
  if (isRegeneratedByText()) return static_cast<bool>(out << "Uniform");

  const std::vector<double> listed = listedKnots();
  out << "NonUniform\n[" << m_range.start << ',' << m_range.end << ']';
  for (auto run = listed.begin(); run != listed.end();) {
    const auto next = std::upper_bound(run, listed.end(), *run);
    out << '\n' << *run << ' ' << next - run;
    run = next;
  }
  return static_cast<bool>(out);
}
