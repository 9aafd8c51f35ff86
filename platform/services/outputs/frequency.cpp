// Two steps, as in the standard sine fit of ADC and waveform testing (IEEE
// 1057 / 1241): a coarse frequency from the peak of the windowed, zero-padded
// spectrum, then the least-squares fit of a constant and H harmonics with the
// frequency as the one non-linear parameter, by a search of the residual
// near the peak (the fit's amplitudes being linear for a fixed frequency).
// With white noise that is the maximum-likelihood estimate; its spread is
// 2 s^2 / R'' (Gauss and Newton), R'' the curvature of the least residual as
// a function of the frequency and s^2 the residual's variance. Over a few
// periods the harmonics' amplitudes and phases trade against the frequency,
// which that curvature takes in and the bound summed over harmonics did not.
// The bound holds for white noise above a threshold of signal to noise only:
// a fit that explains too little of the trace gives no figure, nor one that
// moves when fitted with half its harmonics (the rest of the wave is then no
// noise), nor a wave with harmonics over less than a period and a half.
#include "services/outputs/frequency.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace velkor::plat {
namespace {

using cplx = std::complex<double>;
constexpr double two_pi = 2 * std::numbers::pi;

// Harmonics fitted at most, and how near Nyquist the highest may come.
constexpr int max_harmonics = 32;
constexpr double highest_cycles_per_sample = 0.45;
// A figure is shown when its own spread is below this (1 % is 4 of them)
// and at least this much of a period stands on screen; a wave with
// harmonics, whose shape over little more than a period trades against its
// frequency, needs more of it.
constexpr double shown_relative_sd = 0.0025;
constexpr double least_cycles = 1.0;
constexpr double least_cycles_with_harmonics = 1.5;
// Below this ratio of the wave's power to the noise's, the bound above no
// longer holds (the peak may be the noise's own).
constexpr double least_snr = 0.3;
// A harmonic counts when its power is this many times what noise gives.
constexpr double clear_of_noise = 25;
// Zero padding of the coarse spectrum: its peak is within 1/16 of a bin.
constexpr int pad = 8;
// The span about the figure, relative, over which the residual's curvature
// is taken.
constexpr double curvature_span = 0.002;
// How far the figure may move with half its harmonics.
constexpr double most_model_shift = 0.003;

void fft(std::vector<cplx>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const cplx w = std::polar(1.0, -two_pi / double(len));
        for (size_t i = 0; i < n; i += len) {
            cplx wk = 1;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                cplx u = a[i + k], t = a[i + k + len / 2] * wk;
                a[i + k] = u + t;
                a[i + k + len / 2] = u - t;
            }
        }
    }
}

// The strongest frequency in cycles per sample, a period or more on screen.
double coarse(const std::vector<double>& x) {
    const size_t n = x.size();
    size_t m = 1;
    while (m < n * pad) m <<= 1;
    std::vector<cplx> a(m);
    for (size_t i = 0; i < n; ++i) a[i] = x[i] * (0.5 - 0.5 * std::cos(two_pi * double(i) / double(n - 1)));
    fft(a);
    const size_t from = size_t(std::ceil(least_cycles * double(m) / double(n)));
    size_t best = from;
    for (size_t k = from; k < m / 2; ++k)
        if (std::norm(a[k]) > std::norm(a[best])) best = k;
    return double(best) / double(m);
}

struct Fit {
    double residual = 0;  // sum of squares left
    std::array<double, 2 * max_harmonics + 1> coef{};  // constant, then cos and sin of each harmonic
    double amplitude2(int k) const {
        const double c = coef[size_t(2 * k - 1)], s = coef[size_t(2 * k)];
        return c * c + s * s;
    }
};

// Least squares of x on 1, cos(k w i), sin(k w i), k = 1..h, by the normal
// equations. Their matrix holds only sums of cos(m w i) and sin(m w i) for
// m up to 2h (products of two harmonics are sums and differences of them),
// so one pass over the trace gives it, however many harmonics.
Fit fit_at(const std::vector<double>& x, double f, int h) {
    const int p = 2 * h + 1;
    constexpr int most = 2 * max_harmonics + 1;
    std::array<cplx, 2 * max_harmonics + 1> power_sum{};  // sum of z^m, m = 0..2h
    std::array<double, most> b{}, y{};
    std::vector<double> g(size_t(p * p));
    const cplx step = std::polar(1.0, two_pi * f);
    cplx z = 1;
    double xx = 0;
    for (size_t i = 0; i < x.size(); ++i, z *= step) {
        if ((i & 63) == 0) z = std::polar(1.0, two_pi * f * double(i));  // no drift from the products
        cplx zm = 1;
        b[0] += x[i];
        for (int m = 0; m <= 2 * h; ++m, zm *= z) {
            power_sum[size_t(m)] += zm;
            if (m >= 1 && m <= h) {
                b[size_t(2 * m - 1)] += zm.real() * x[i];
                b[size_t(2 * m)] += zm.imag() * x[i];
            }
        }
        xx += x[i] * x[i];
    }
    auto C = [&](int m) { return power_sum[size_t(std::abs(m))].real(); };
    auto S = [&](int m) { return m < 0 ? -power_sum[size_t(-m)].imag() : power_sum[size_t(m)].imag(); };
    auto at = [&](int r, int c) -> double& { return g[size_t(r * p + c)]; };
    at(0, 0) = double(x.size());
    for (int k = 1; k <= h; ++k) {
        at(2 * k - 1, 0) = C(k);
        at(2 * k, 0) = S(k);
        for (int l = 1; l <= k; ++l) {
            at(2 * k - 1, 2 * l - 1) = (C(k - l) + C(k + l)) / 2;
            at(2 * k, 2 * l) = (C(k - l) - C(k + l)) / 2;
            at(2 * k, 2 * l - 1) = (S(k + l) + S(k - l)) / 2;  // sin k with cos l
            if (l < k) at(2 * k - 1, 2 * l) = (S(k + l) - S(k - l)) / 2;  // cos k with sin l
        }
    }
    // Cholesky, then the two triangular solves.
    for (int r = 0; r < p; ++r) {
        for (int c = 0; c <= r; ++c) {
            double sum = at(r, c);
            for (int k = 0; k < c; ++k) sum -= at(r, k) * at(c, k);
            // A column of nothing (the sine of a harmonic at Nyquist) fits
            // nothing: its pivot made infinite sets its share to zero.
            at(r, c) = r == c ? (sum > 1e-9 * double(x.size()) ? std::sqrt(sum) : INFINITY) : sum / at(c, c);
        }
    }
    for (int r = 0; r < p; ++r) {
        double sum = b[size_t(r)];
        for (int k = 0; k < r; ++k) sum -= at(r, k) * y[size_t(k)];
        y[size_t(r)] = sum / at(r, r);
    }
    Fit fit;
    for (int r = p - 1; r >= 0; --r) {
        double sum = y[size_t(r)];
        for (int k = r + 1; k < p; ++k) sum -= at(k, r) * fit.coef[size_t(k)];
        fit.coef[size_t(r)] = sum / at(r, r);
    }
    double explained = 0;
    for (int r = 0; r < p; ++r) explained += fit.coef[size_t(r)] * b[size_t(r)];
    fit.residual = std::max(xx - explained, 0.0);
    return fit;
}

// The frequency of least residual with h harmonics, between lo and hi.
double least_residual(const std::vector<double>& x, double lo, double hi, int h) {
    const double golden = (std::sqrt(5.0) - 1) / 2, tolerance = 1e-7 * hi;
    double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
    double fa = fit_at(x, a, h).residual, fb = fit_at(x, b, h).residual;
    while (hi - lo > tolerance) {
        if (fa < fb) {
            hi = b;
            b = a;
            fb = fa;
            a = hi - golden * (hi - lo);
            fa = fit_at(x, a, h).residual;
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + golden * (hi - lo);
            fb = fit_at(x, b, h).residual;
        }
    }
    return (lo + hi) / 2;
}

// The least residual with h harmonics over [lo, hi], looked for on a grid
// first (with few periods on screen the residual has more than one dip);
// nothing when it lies at an end, where the search cannot vouch for it.
std::optional<double> scan(const std::vector<double>& x, double lo, double hi, int h) {
    constexpr int steps = 16;
    const double d = (hi - lo) / steps;
    int best = 0;
    double least = INFINITY;
    for (int i = 0; i <= steps; ++i) {
        const double r = fit_at(x, lo + i * d, h).residual;
        if (r < least) {
            least = r;
            best = i;
        }
    }
    if (best == 0 || best == steps) return std::nullopt;
    return least_residual(x, lo + (best - 1) * d, lo + (best + 1) * d, h);
}

// How many harmonics the wave has above the noise: up to the last whose
// amplitude stands clear of what noise alone gives a fitted pair (4 s^2 / N).
int harmonics_seen(const std::vector<double>& x, double f) {
    const int most = std::clamp(int(highest_cycles_per_sample / f), 1, max_harmonics);
    const Fit fit = fit_at(x, f, most);
    const double n = double(x.size());
    const double noise_pair = 4 * fit.residual / (n - (2 * most + 1)) / n;
    int h = 1;
    for (int k = 2; k <= most; ++k)
        if (fit.amplitude2(k) > clear_of_noise * noise_pair) h = k;
    return h;
}

}  // namespace

std::optional<FrequencyFit> fit_frequency(const double* v, int n, double period_us) {
    if (n < 16 || !(period_us > 0)) return std::nullopt;
    double mean = 0;
    for (int i = 0; i < n; ++i) mean += v[i];
    mean /= n;
    std::vector<double> x(static_cast<size_t>(n));
    double spread = 0;
    for (int i = 0; i < n; ++i) {
        x[size_t(i)] = v[i] - mean;
        spread += x[size_t(i)] * x[size_t(i)];
    }
    if (!(spread > 0)) return std::nullopt;

    const double nn = double(n), bin = 1 / nn;
    const double f0 = coarse(x);
    // The fundamental alone first, within half a bin of the spectrum's peak;
    // then with the harmonics the wave has, about that.
    double f = least_residual(x, std::max(f0 - bin / 2, least_cycles * bin / 2), std::min(f0 + bin / 2, 0.5), 1);
    const int h = harmonics_seen(x, f);
    FrequencyFit out;
    if (h > 1) {
        auto found = scan(x, std::max(f - bin / 2, least_cycles * bin / 2), f + bin / 2, h);
        if (!found) out.settled = false;
        else f = *found;
    }
    // Half the harmonics, about the same figure: a wave with more than the
    // fit has (or a shape that is no sum of a few) moves it.
    const int fewer = std::max(1, h / 2);
    if (h > 1 && out.settled) out.model_shift = std::fabs(least_residual(x, f - bin / 8, f + bin / 8, fewer) / f - 1);

    const Fit fit = fit_at(x, f, h);
    const int params = 2 * h + 2;
    const double s2 = fit.residual / std::max(1.0, nn - params);
    // The fitted wave's power as it lies on the trace (the trace less its
    // residual), which a column the trace hardly has (a sine near Nyquist)
    // cannot inflate.
    double xx = 0;
    for (double xi : x) xx += xi * xi;
    const double power = std::max(xx - fit.residual, 0.0) / nn;
    out.hz = f / (period_us * 1e-6);
    out.harmonics = h;
    out.cycles = f * nn;
    out.snr = s2 > 0 ? power / s2 : INFINITY;
    // The spread from the curvature of the residual about its least (Gauss
    // and Newton): var(f) = 2 s^2 / R''. Taken over a span of the figure
    // itself, it holds with the amplitudes free, which over a few periods
    // trade against the frequency.
    const double d = f * curvature_span;
    const double curve = (fit_at(x, f + d, h).residual - 2 * fit.residual + fit_at(x, f - d, h).residual) / (d * d);
    out.relative_sd = curve > 0 ? std::sqrt(2 * s2 / curve) / f : INFINITY;
    return out;
}

std::optional<double> frequency(const double* v, int n, double period_us) {
    auto fit = fit_frequency(v, n, period_us);
    if (!fit || fit->cycles < (fit->harmonics > 1 ? least_cycles_with_harmonics : least_cycles) || !(fit->snr >= least_snr) || !(fit->relative_sd <= shown_relative_sd) ||
        !fit->settled || !(fit->model_shift <= most_model_shift))
        return std::nullopt;
    return fit->hz;
}

}  // namespace velkor::plat
