#include "media/services/crosscorrelation.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

namespace vvs {

namespace {

using Spectrum = std::vector<std::complex<double>>;

// In-place radix-2 transform; the size is a power of two. The inverse is
// left unscaled.
void transform(Spectrum &values, bool inverse)
{
    const std::size_t n = values.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(values[i], values[j]);
    }
    // Every twiddle computed directly, once: no error piles up along a loop.
    Spectrum twiddles(n / 2);
    const double angle = (inverse ? 2.0 : -2.0) * std::numbers::pi / double(n);
    for (std::size_t k = 0; k < twiddles.size(); ++k)
        twiddles[k] = std::polar(1.0, angle * double(k));
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const std::size_t half = length / 2;
        const std::size_t stride = n / length;
        for (std::size_t start = 0; start < n; start += length) {
            for (std::size_t k = 0; k < half; ++k) {
                const std::complex<double> u = values[start + k];
                const std::complex<double> v = values[start + k + half] * twiddles[k * stride];
                values[start + k] = u + v;
                values[start + k + half] = u - v;
            }
        }
    }
}

} // namespace

std::vector<double> crossCorrelationSums(const QList<float> &a, const QList<float> &b)
{
    if (a.isEmpty() || b.isEmpty())
        return {};
    const std::size_t na = std::size_t(a.size());
    const std::size_t nb = std::size_t(b.size());
    std::size_t n = 1;
    while (n < na + nb - 1)
        n <<= 1;

    // Both real sequences in one complex transform: a in the real part, b in
    // the imaginary part, separated again by the spectrum's symmetry.
    Spectrum packed(n);
    for (std::size_t i = 0; i < na; ++i)
        packed[i].real(a[qsizetype(i)]);
    for (std::size_t i = 0; i < nb; ++i)
        packed[i].imag(b[qsizetype(i)]);
    transform(packed, false);

    Spectrum product(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::complex<double> z = packed[k];
        const std::complex<double> mirror = std::conj(packed[(n - k) & (n - 1)]);
        const std::complex<double> fa = (z + mirror) * 0.5;
        const std::complex<double> fb = (z - mirror) * std::complex<double>(0.0, -0.5);
        product[k] = std::conj(fa) * fb;
    }
    packed = Spectrum();
    transform(product, true);

    // Lag L sits at index L modulo n.
    std::vector<double> sums(na + nb - 1);
    const double scale = 1.0 / double(n);
    for (std::size_t i = 0; i < sums.size(); ++i) {
        const std::size_t lagIndex = (i + n - (na - 1)) & (n - 1);
        sums[i] = product[lagIndex].real() * scale;
    }
    return sums;
}

} // namespace vvs
