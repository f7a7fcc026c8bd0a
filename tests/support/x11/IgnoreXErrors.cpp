// Linked into the programs that open windows. Without a window manager (as under the test
// command's Xvfb) JUCE sets properties with atoms that do not exist yet; outside a standalone
// application JUCE installs no X error handler, and Xlib's default one ends the process. Hosts
// install their own; the window tests do the same here, before main(), for the whole program.
// (Tests that must see an X error install their own handler for their duration.)
#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

struct InstallHandler
{
    InstallHandler() { XSetErrorHandler (&ignoreXError); }
} installHandler;
} // namespace
