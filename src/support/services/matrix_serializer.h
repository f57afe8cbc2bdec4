#pragma once

#include <array>
#include <string>

namespace zarn {

/// A 4 x 4 matrix, row by row, and its text {"matrix":[m00,m01,...,m33]}.
class IMatrixSerializer {
 public:
  using Matrix = std::array<double, 16>;

  virtual ~IMatrixSerializer() = default;
  virtual Matrix getMatrix() const = 0;
  virtual std::string toJson() const = 0;
};

class MatrixSerializer final : public IMatrixSerializer {
 public:
  /// An empty text is the identity. So is one that holds no 16 numbers, which is not valid.
  explicit MatrixSerializer(const std::string& text = {});
  explicit MatrixSerializer(const Matrix& matrix) : m_matrix(matrix) {}

  bool isValid() const { return m_valid; }
  Matrix getMatrix() const override { return m_matrix; }
  std::string toJson() const override;

 private:
  Matrix m_matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool m_valid = true;
};

}  // namespace zarn
