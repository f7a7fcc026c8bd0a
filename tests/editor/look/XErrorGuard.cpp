#include "tests/editor/look/XErrorGuard.h"

// Xlib's macros (None, Bool, Status...) stay in this file.
#include <X11/Xlib.h>

namespace vk::test
{
namespace
{
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

XErrorGuard::XErrorGuard()
    : previousHandler (reinterpret_cast<void*> (XSetErrorHandler (&ignoreError)))
{
}

XErrorGuard::~XErrorGuard()
{
    XSetErrorHandler (reinterpret_cast<XErrorHandler> (previousHandler));
}
} // namespace vk::test
