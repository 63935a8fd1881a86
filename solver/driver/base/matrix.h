// The small dense matrices and vectors of the solver: real and integer,
// any shape, stored column by column. The plain types only; what is
// computed with them is in symmetry/matrices.h.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace qx {

// A matrix stored column by column (first index fastest), with its shape.
template <class T>
struct Matrix {
  int rows = 0;
  int cols = 0;
  std::vector<T> a;

  Matrix() = default;
  Matrix(int m, int n, T value = T{})
      : rows(m), cols(n), a(static_cast<size_t>(m) * static_cast<size_t>(n), value) {}
  // Wraps column-major values, e.g. the rotation part of a SymOp.
  Matrix(int m, int n, std::vector<T> values) : rows(m), cols(n), a(std::move(values)) {}

  T& operator()(int i, int j) { return a[static_cast<size_t>(j) * rows + i]; }
  T operator()(int i, int j) const { return a[static_cast<size_t>(j) * rows + i]; }
  // Column j as a vector, e.g. one centering vector of a list of them.
  std::vector<T> column(int j) const {
    const auto first = a.begin() + static_cast<std::ptrdiff_t>(j) * rows;
    return std::vector<T>(first, first + rows);
  }
  bool operator==(const Matrix&) const = default;
};

using RMatrix = Matrix<float>;
using IMatrix = Matrix<int>;
using RVector = std::vector<float>;
using IVector = std::vector<int>;

}  // namespace qx
