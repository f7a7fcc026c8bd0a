/*
 * The transform length is the window length rounded up to a power of two, then doubled or
 * quadrupled by zero padding: 1023 with padding 1 gives 2048.
 */
#include "engine/analysis/AnalysisSettings.h"

#include <juce_core/juce_core.h>

namespace vk::nure
{
int AnalysisSettings::getFftLength() const noexcept
{
    const int base = juce::nextPowerOfTwo (juce::jmax (1, windowLength));
    const int factor = zeroPadding == 1 ? 2 : (zeroPadding == 2 ? 4 : 1);
    return base * factor;
}
} // namespace vk::nure
