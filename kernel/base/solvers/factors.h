#pragma once

#include <memory>
#include <vector>

#include "kernel/base/solvers/matrix.h"

/// A factorisation behind `Matrix`. These are the only dense routines that need Eigen, which is
/// slow to compile. The functions give null for a matrix that they cannot factorise.
class Factors {
 public:
  virtual ~Factors() = default;
  virtual int rank() const = 0;
  virtual Vector solve(const Vector& b) const = 0;
  virtual Matrix nullSpace() const;
};

/// Takes any matrix, and reveals its rank.
std::unique_ptr<Factors> householderFactors(const Matrix& matrix, double tolerance);
std::unique_ptr<Factors> eliminationFactors(const Matrix& matrix, double tolerance);
std::unique_ptr<Factors> choleskyFactors(const Matrix& matrix, double tolerance);

std::vector<Matrix::Eigenpair> symmetricEigenpairs(const Matrix& matrix);
