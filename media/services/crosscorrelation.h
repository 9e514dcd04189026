#pragma once

#include <QList>

#include <vector>

namespace vvs {

// The sums of products of two sequences at every lag they overlap:
// element L + (a.size() - 1) holds the sum over i of a[i] * b[i + L], for
// L from -(a.size() - 1) to b.size() - 1. Computed through the fast Fourier
// transform, so two hours of loudness values take milliseconds rather than
// minutes; the sums carry rounding of about 1e-12 of their size. Empty when
// either sequence is.
std::vector<double> crossCorrelationSums(const QList<float> &a, const QList<float> &b);

} // namespace vvs
