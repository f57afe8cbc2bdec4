/*
 * Holds the less frequent operations of the vector: growth, ordering, geometry and text. Growth
 * goes through `reallocate`, which moves the entries from wherever they live, inline or on the
 * heap, to a new heap block. Ordering is done on a copy of keys and yields indices, from which
 * quantiles are read. Reading accepts the bracketed form and the bare one that `writeToStream` can
 * produce, but the bare form carries no length.
 */
#include "kernel/base/vector.h"

#include <cctype>
#include <istream>
#include <numeric>
#include <ostream>
#include <stdexcept>
#include <string>

#include "kernel/base/log.h"
#include "kernel/base/sorting.h"

namespace {

double entryWithIndex(const Vector& vector, const double* entry, int* index) {
  // Must come before the dereference: for an empty vector `entry` is the end.
  if (vector.empty()) throw std::out_of_range("An empty vector has no extreme entry.");
  if (index) *index = static_cast<int>(entry - vector.begin());
  return *entry;
}

// Denormal numbers do not read back through every stream library.
double withoutDenormals(double value) { return std::abs(value) <= 0x1p-1021 ? 0 : value; }

bool startsNumber(char character) {
  return std::isdigit(static_cast<unsigned char>(character)) || character == '+' ||
         character == '-' || character == '.';
}

}  // namespace

void Vector::reallocate(int capacity) {
  // The new block starts uninitialised and only the present entries are copied; whoever raises the
  // size sets the rest. The copy has to precede the move, which frees the old heap block.
  // `capacity` must not be below the size.
  auto heap = std::make_unique_for_overwrite<double[]>(capacity);
  std::copy(begin(), end(), heap.get());
  m_heap = std::move(heap);
  m_capacity = capacity;
}

void Vector::insertAfter(double value, int index) {
  // With three entries, index -1 gives position 0 and index 9 gives position 3, the end.
  const int position = std::clamp(index, -1, m_size - 1) + 1;
  // Has to happen before the shift, which writes one place past the end. Doubling keeps repeated
  // appending cheap.
  if (m_size == m_capacity) reallocate(2 * m_capacity);
  std::copy_backward(begin() + position, end(), end() + 1);
  data()[position] = value;
  ++m_size;
}

double Vector::normalize() {
  const double length = norm();
  divideBy(std::max(length, kLengthFloor));
  // The length as measured, not the floored divisor, so that a caller can recognise a vector
  // without direction.
  return length;
}

void Vector::removeComponent(const Vector& direction) {
  const double squaredLength = direction.squaredNorm();
  // Subtracts the projection: (3,4) against (2,0) has the factor -6 / 4 = -1.5 and leaves (0,4).
  if (squaredLength > 0) addScaled(-dot(*this, direction) / squaredLength, direction);
}

Vector Vector::normalized() const {
  const double length = norm();
  return length > 1e-9 ? *this / length : Vector(m_size);
}

bool Vector::isFinite() const {
  return std::all_of(begin(), end(), [](double value) { return std::isfinite(value); });
}

Vector Vector::interpolate(const Vector& a, const Vector& b, double t) {
  // The result has the length of `a`; further entries of `b` are dropped.
  Vector result = (1 - t) * a;
  result.addScaled(t, b);
  return result;
}

double Vector::maxWithIndex(int* index) const {
  return entryWithIndex(*this, std::max_element(begin(), end()), index);
}

double Vector::minWithIndex(int* index) const {
  return entryWithIndex(*this, std::min_element(begin(), end()), index);
}

int Vector::maxAbsIndex() const {
  const auto magnitude = [](double value) { return std::abs(value); };
  return static_cast<int>(std::ranges::max_element(*this, {}, magnitude) - begin());
}

std::vector<int> Vector::sort(bool ascending, bool useSign) const {
  Vector keys = *this;
  // Descending order negates the keys rather than reversing the result, so equal entries keep
  // their order and those that are not a number stay last.
  for (double& key : keys) key = (ascending ? 1 : -1) * (useSign ? key : std::abs(key));
  return sortIndicesByValue(keys);
}

double Vector::quantile(double fraction, bool useSign, int* position) const {
  // Five entries and a fraction of 0.5 give rank 2, the median. An empty vector reports position
  // 0.
  const int rank = quantileRank(m_size, fraction);
  if (position) *position = rank;
  if (empty()) return 0;
  const double value = (*this)[sort(true, useSign)[rank]];
  return useSign ? value : std::abs(value);
}

std::ostream& Vector::writeToStream(std::ostream& stream, const Vector& vector) {
  const auto formerPrecision = stream.precision(vectorOutputPrecision);
  if (vectorBracketStyle > 0) {
    // The width is read before the bracket is written, since that output resets it. With 5 digits
    // and no width an entry counts as 8 characters, which makes 9 to a line.
    const int entryWidth =
        std::max(vectorOutputPrecision, 0) + 3 + static_cast<int>(stream.width());
    const int entriesPerLine = std::max(79 / entryWidth, 1);
    stream << '[';
    for (int i = 0; i < vector.size(); ++i) {
      if (i > 0) stream << (i % entriesPerLine == 0 ? ",\n " : ",");
      stream << withoutDenormals(vector[i]);
    }
    stream << ']';
  } else {
    for (double value : vector) stream << withoutDenormals(value) << ' ';
  }
  stream.precision(formerPrecision);
  return stream;
}

void requireLength(const Vector& vector, int length) {
  if (vector.size() == length) return;
  throw std::invalid_argument("A vector has " + std::to_string(vector.size()) +
                              " entries instead of " + std::to_string(length) + ".");
}

double cosAngle(const Vector& a, const Vector& b) {
  const double lengthA = a.norm();
  const double lengthB = b.norm();
  if (lengthA <= 1e-8 || lengthB <= 1e-8) return 0;
  // Rounding can carry the quotient of parallel vectors just past 1, where `std::acos` would give
  // no number.
  return std::clamp(dot(a, b) / (lengthA * lengthB), -1.0, 1.0);
}

Vector orthogonalVector(const Vector& v, double product) {
  Vector w(v.size());
  base_detail::fillOrthogonal(v.data(), v.size(), product, w.data());
  return w;
}

Vector refineVector(const Vector& values, int inserted) {
  if (values.empty()) return {};
  const int steps = std::max(inserted, 0) + 1;
  Vector refined;
  for (int j = 0; j + 1 < values.size(); ++j) {
    // Each interval leaves out its right end, which the next one starts with; the last value
    // follows after the loop. So 0, 1 with one inserted value becomes 0, 0.5, 1.
    for (int k = 0; k < steps; ++k) {
      refined.append(std::lerp(values[j], values[j + 1], static_cast<double>(k) / steps));
    }
  }
  refined.append(values[values.size() - 1]);
  return refined;
}

std::ostream& operator<<(std::ostream& stream, const Vector& vector) {
  return Vector::writeToStream(stream, vector);
}

std::istream& operator>>(std::istream& stream, Vector& vector) {
  char character = 0;
  if (!(stream >> character)) return stream;
  if (character != '[') {
    stream.putback(character);
    // Without brackets the present size of `vector` decides how many numbers are read.
    for (double& value : vector) stream >> value;
    return stream;
  }
  vector.clear();
  while (character != ']') {
    double value = 0;
    // Takes a number and the character behind it, be it a separator or the closing bracket. On
    // failure the entries read so far remain and the stream stays failed.
    if (!(stream >> value >> character)) {
      logfile::diagnostics() << "format error/empty number reading vector:" << character << '\n';
      break;
    }
    vector.append(value);
    // Blanks may separate entries too: in "[1 2]" the character after 1 is already the 2, which
    // goes back for the next round.
    if (startsNumber(character)) stream.putback(character);
  }
  return stream;
}
