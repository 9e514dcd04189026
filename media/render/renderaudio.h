#pragma once

#include <QString>

namespace vvs {

// The tempo filters that play sound at `speed` (greater than 0), each
// beginning with ","; one atempo handles only 0.5 to 2, so larger changes
// are split into steps.
QString atempoChain(double speed);

// One band of the multiband compressor's arguments: attack and decay in
// seconds, threshold in dB, crossover in Hz (none when not above 0).
QString mcompandBand(double thresholdDb, double ratio, double attack, double decay, double crossover);

} // namespace vvs
