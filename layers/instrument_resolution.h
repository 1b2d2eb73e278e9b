#pragma once
// An instrument's angular resolution: the curve convolved with a Gaussian of a given full
// width at half maximum, in the unit of the offsets.

#include <span>
#include <vector>

namespace velarix {

// The offsets must rise. Each point becomes the Gaussian-weighted mean of its neighbours
// within four standard deviations (sigma = FWHM / (2 sqrt(2 ln 2))), the weights including
// each neighbour's share of the offset axis so that uneven steps weigh right; near the ends the
// weights are those of the points there are. A width of 0 leaves the curve as it is.
// On an even grid (the scans' START:STOP:STEP) a Gaussian wider than a few dozen steps is
// applied by FFT, in O(n log n) whatever its width, to within rounding of the direct sum;
// uneven offsets are summed directly, in O(n) times the points within reach.
std::vector<double> ConvolveWithGaussian(std::span<const double> offsets, std::span<const double> values,
                                         double fwhm);

}  // namespace velarix
