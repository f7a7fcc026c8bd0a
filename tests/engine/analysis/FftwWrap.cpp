// Counts the forward real transforms that reach FFTW: the test program is
// linked with --wrap for that symbol, so a count above zero proves that
// juce::dsp::FFT runs on FFTW and not on JUCE's portable fallback.
int fftwForwardTransformCalls = 0;

extern "C"
{
void __real_fftwf_execute_dft_r2c (void*, void*, void*);

void __wrap_fftwf_execute_dft_r2c (void* plan, void* in, void* out)
{
    ++fftwForwardTransformCalls;
    __real_fftwf_execute_dft_r2c (plan, in, out);
}
}
