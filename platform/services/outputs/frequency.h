// The frequency of a trace on screen, as a user can trust it on a noisy one:
// the fundamental of a least-squares fit of a periodic wave (a constant and
// its first harmonics) whose frequency is found by a spectral peak and then
// refined to the least residual; given only when the fit says its own figure
// is good to well within 1 % and does not hang on the harmonics it fitted.
#pragma once

#include <optional>

namespace velkor::plat {

struct FrequencyFit {
    double hz = 0;
    double relative_sd = 0;  // the figure's own standard deviation, relative
    double cycles = 0;       // whole trace, in periods
    double snr = 0;          // the fitted wave's power over the residual's
    int harmonics = 1;       // fitted, those that stand above the noise
    bool settled = true;     // the least residual found inside the span searched
    double model_shift = 0;  // relative move of the figure fitted with half the harmonics
};

// The best fit for n samples period_us apart; nothing for a flat trace.
std::optional<FrequencyFit> fit_frequency(const double* v, int n, double period_us);

// The figure to show: nothing when the trace does not allow one (less than
// a period on screen, or a fit that cannot vouch for 1 %).
std::optional<double> frequency(const double* v, int n, double period_us);

}  // namespace velkor::plat
