/*
 * Checks that JUCE's FFT builds and links: order 4 gives 16 points.
 */
#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>
TEST (Smoke, Fft) { juce::dsp::FFT f (4); EXPECT_EQ (f.getSize(), 16); }
