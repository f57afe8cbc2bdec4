// The surface and its derivatives by the reduced unknowns, at one parameter of a fit.

#include <algorithm>

#include "kernel/nurbs/fitting/constrained_fit.h"

namespace iTorv {
namespace {

struct SlotOrder {
  int k;  // order in u
  int l;  // order in v
};
// Sorted by total order: divideByWeight needs the lower derivatives finished first, and slotCount
// takes a prefix of the table. slotOf must agree with it, since both index the same arrays.
constexpr std::array<SlotOrder, 6> kSlotOrders{{{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}}};

constexpr int slotOf(int k, int l) {
  if (k + l == 0) return kS;
  if (k + l == 1) return k == 1 ? kSu : kSv;
  return k == 2 ? kSuu : k == 1 ? kSuv : kSvv;
}

constexpr int binomial(int n, int k) { return n == 2 && k == 1 ? 2 : 1; }

int slotCount(int order) { return order <= 0 ? 1 : order == 1 ? 3 : 6; }

// Solves Σ C(k,i) C(l,j) W^(i,j) X^(k-i,l-j) = rhs^(k,l) for X, slot by slot: the derivatives of
// a quotient X = rhs / W. `Value` is a point or one of its coordinates.
template <class Value>
void divideByWeight(const std::array<double, 6>& w, int slots, std::array<Value, 6>& x) {
  // On entry x holds rhs and is overwritten in place, so the terms subtracted are already
  // quotients. Slot (2, 0) becomes (rhs_uu - 2 w_u x_u - w_uu x) / w.
  for (int s = 0; s < slots; ++s) {
    const auto [k, l] = kSlotOrders[s];
    Value rest = x[s];
    for (int i = 0; i <= k; ++i) {
      for (int j = 0; j <= l; ++j) {
        if (i + j == 0) continue;
        rest -= binomial(k, i) * binomial(l, j) * w[slotOf(i, j)] * x[slotOf(k - i, l - j)];
      }
    }
    x[s] = rest / w[kS];
  }
}

}  // namespace

int ConstrainedFit::getFitColumnCount() const {
  return static_cast<int>(m_free.size()) + (m_basis ? m_basis->cols() : 0);
}

// Sums the homogeneous points, whose first three coordinates already carry the weight, and divides
// only at the end. Entries of `b` above `order` are not written and may be left over from an
// earlier call.
void ConstrainedFit::evalForFit(int order, double u, double v, FitWorkspace& work) const {
  const knots& uk = m_surface.uKnots();
  const knots& vk = m_surface.vKnots();
  const int pu = uk.degree();
  const int pv = vk.degree();
  const int numU = m_surface.getNumCtrlPtsU();
  const int numV = m_surface.getNumCtrlPtsV();
  const int spanU = uk.findSpan(u);
  const int spanV = vk.findSpan(v);
  const knots::BasisDerivs bu = uk.basisFunctionDerivs(spanU, order, u);
  const knots::BasisDerivs bv = vk.basisFunctionDerivs(spanV, order, v);
  const int slots = slotCount(order);

  work.support.resize(static_cast<std::size_t>(pu + 1) * (pv + 1));
  FitDerivs a{};
  std::array<double, 6>& w = work.weightDerivs;
  w = {};
  auto support = work.support.begin();
  for (int s = 0; s <= pv; ++s) {
    for (int r = 0; r <= pu; ++r, ++support) {
      support->i = wrapIndex(spanU - pu + r, numU);
      support->j = wrapIndex(spanV - pv + s, numV);
      const HomPoint& point = m_surface.ctrlPt(support->i, support->j);
      for (int slot = 0; slot < slots; ++slot) {
        const auto [k, l] = kSlotOrders[slot];
        // A derivative in v beyond the degree is zero and is not read from the table.
        const double b = bu[k][r] * (l <= pv ? bv[l][s] : 0);
        support->b[k][l] = b;
        a[slot] += b * Vec3d(point[0], point[1], point[2]);
        w[slot] += b * point[3];
      }
    }
  }
  divideByWeight(w, slots, a);
  work.sample.surface = a;
}

// First gathers in `touched` the derivatives by the full unknowns that act at (u, v), then reduces
// them to the columns of the fit. The result lives in `work` and is overwritten by the next call
// with the same workspace.
const FitSample& ConstrainedFit::fitJacobian(double u, double v, int order,
                                             FitWorkspace& work) const {
  order = std::clamp(order, 0, 2);
  const int slots = slotCount(order);
  evalForFit(order, u, v, work);
  const std::array<double, 6>& w = work.weightDerivs;
  work.touched.clear();

  const FitDerivs& surfaceDerivs = work.sample.surface;
  const int unknowns = getNumUnknowns();
  const bool hasClasses = static_cast<int>(m_class.size()) == unknowns;
  for (const FitWorkspace::Support& support : work.support) {
    // Four unknowns per control point, the weight last, with u running fastest: with 5 points
    // along u, point (2, 1) starts at 4 * (2 + 1 * 5) = 28 and its weight is 31.
    const int first = 4 * (support.i + support.j * m_surface.getNumCtrlPtsU());
    const HomPoint& point = m_surface.ctrlPt(support.i, support.j);
    const double weight = point[3];
    // A coordinate moves the point along its own axis only, and each of the three by the same
    // quotient of B w by W.
    std::array<double, 6> alongAxis{};
    bool haveAlongAxis = false;
    for (int c = 0; c < 4; ++c) {
      const int k = first + c;
      // Class 0 gets no column; if the classes do not match the unknowns in number, the sample has
      // no columns at all.
      if (!hasClasses || m_class[k] == 0) continue;
      FitDerivs d{};
      if (c < 3) {
        if (!haveAlongAxis) {
          for (int slot = 0; slot < slots; ++slot) {
            const auto [ku, lv] = kSlotOrders[slot];
            alongAxis[slot] = support.b[ku][lv] * weight;
          }
          divideByWeight(w, slots, alongAxis);
          haveAlongAxis = true;
        }
        for (int slot = 0; slot < slots; ++slot) d[slot][c] = alongAxis[slot];
      } else {
        // By the weight, with P the point's position: differentiating W S = Σ B w P gives W dS = B
        // (P - S), so the value slot becomes B (P - S) / W. Unlike in divideByWeight, the (0, 0)
        // term stays in the sum, because S is already known.
        const Vec3d position(point[0] / weight, point[1] / weight, point[2] / weight);
        for (int slot = 0; slot < slots; ++slot) {
          const auto [ku, lv] = kSlotOrders[slot];
          Vec3d rhs = support.b[ku][lv] * position;
          for (int i = 0; i <= ku; ++i) {
            for (int j = 0; j <= lv; ++j) {
              rhs -= binomial(ku, i) * binomial(lv, j) * support.b[i][j] *
                     surfaceDerivs[slotOf(ku - i, lv - j)];
            }
          }
          d[slot] = rhs;
        }
        divideByWeight(w, slots, d);
      }
      work.touched.emplace_back(k, d);
    }
  }

  // Reduced columns: the free unknowns, then the columns of Z.
  FitSample& sample = work.sample;
  const int columnCount = getFitColumnCount();
  if (static_cast<int>(work.columnOf.size()) != columnCount) work.columnOf.assign(columnCount, -1);
  sample.columns.clear();
  sample.derivs.clear();
  // The reference holds only until the next call, since adding a column can move the elements.
  const auto columnSlot = [&](int column) -> FitDerivs& {
    int& position = work.columnOf[column];
    if (position < 0) {
      position = static_cast<int>(sample.columns.size());
      sample.columns.push_back(column);
      sample.derivs.push_back(FitDerivs{});
    }
    return sample.derivs[position];
  };
  const int freeCount = static_cast<int>(m_free.size());
  for (const auto& [k, d] : work.touched) {
    if (m_class[k] == 1) {
      // Needs `m_free` sorted: with {4, 5, 9}, unknown 9 becomes column 2.
      const auto free = std::ranges::lower_bound(m_free, k);
      columnSlot(static_cast<int>(free - m_free.begin())) = d;
      continue;
    }
    const int row = m_basisRow[k];
    if (row < 0 || !m_basis) continue;
    const auto zRow = m_basis->row(row);
    // Chain rule through the unknown's row of Z; several unknowns can add to one column. With 10
    // free unknowns, an entry 0.5 at q = 1 adds half of d to column 11.
    for (int q = 0; q < m_basis->cols(); ++q) {
      if (zRow[q] == 0) continue;
      FitDerivs& target = columnSlot(freeCount + q);
      for (int slot = 0; slot < slots; ++slot) target[slot] += zRow[q] * d[slot];
    }
  }
  // A position left here would make the next call with this workspace take the column as already
  // added.
  for (const int column : sample.columns) work.columnOf[column] = -1;
  return sample;
}

}  // namespace iTorv
