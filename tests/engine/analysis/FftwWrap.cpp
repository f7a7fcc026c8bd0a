// Counts the forward real transforms that reach FFTW: the test program is
// linked with --wrap for that symbol, so a count above zero proves that the
// analysis' transforms (RealFft) run on FFTW. Atomic: several analysis
// threads may run transforms at once.
#include <atomic>

std::atomic<int> fftwForwardTransformCalls { 0 };

extern "C"
{
    void __real_fftwf_execute_dft_r2c (void*, void*, void*);

    void __wrap_fftwf_execute_dft_r2c (void* plan, void* in, void* out)
    {
        fftwForwardTransformCalls.fetch_add (1, std::memory_order_relaxed);
        __real_fftwf_execute_dft_r2c (plan, in, out);
    }
}
