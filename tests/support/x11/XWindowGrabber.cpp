#include "tests/support/x11/XWindowGrabber.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vk::test
{
namespace
{
Display* asDisplay (void* d)
{
    return static_cast<Display*> (d);
}

int maskShift (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1ul) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int countDescendants (Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;

    if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
        return 0;

    int count = (int) numChildren;
    for (unsigned int i = 0; i < numChildren; ++i)
        count += countDescendants (display, children[i]);

    if (children != nullptr)
        XFree (children);

    return count;
}
std::string findClippingDescendant (Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display, window, &attributes) == 0
        || XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
        return {};

    std::string found;

    for (unsigned int i = 0; i < numChildren && found.empty(); ++i)
    {
        XWindowAttributes child {};
        if (XGetWindowAttributes (display, children[i], &child) != 0 && child.map_state != IsUnmapped
            && (child.width > attributes.width || child.height > attributes.height))
        {
            found = "window " + std::to_string (window) + " (" + std::to_string (attributes.width) + "x"
                    + std::to_string (attributes.height) + ") cuts off its child " + std::to_string (children[i]) + " ("
                    + std::to_string (child.width) + "x" + std::to_string (child.height) + ")";
        }
        else
        {
            found = findClippingDescendant (display, children[i]);
        }
    }

    if (children != nullptr)
        XFree (children);

    return found;
}
} // namespace

XWindowGrabber::XWindowGrabber()
    : display (XOpenDisplay (nullptr))
{
}

XWindowGrabber::~XWindowGrabber()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

juce::Image XWindowGrabber::grab (WindowId window)
{
    auto* d = asDisplay (display);
    if (d == nullptr || window == 0 || ! isViewable (window))
        return {};

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (d, (Window) window, &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0)
        return {};

    return readPixels (window, { attributes.width, attributes.height });
}

juce::Image XWindowGrabber::grabScreenArea (juce::Rectangle<int> area)
{
    auto* d = asDisplay (display);
    if (d == nullptr)
        return {};

    const juce::Rectangle<int> screen (DisplayWidth (d, DefaultScreen (d)), DisplayHeight (d, DefaultScreen (d)));
    if (area.isEmpty() || ! screen.contains (area))
        return {};

    return readPixels (DefaultRootWindow (d), area);
}

juce::Image XWindowGrabber::readPixels (WindowId window, juce::Rectangle<int> area)
{
    auto* d = asDisplay (display);
    auto* image = XGetImage (d, (Window) window, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                             (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    const auto redShift = maskShift (image->red_mask), greenShift = maskShift (image->green_mask),
               blueShift = maskShift (image->blue_mask);

    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    {
        juce::Image::BitmapData bitmap (result, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < area.getHeight(); ++y)
        {
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                const auto channel = [pixel] (unsigned long mask, int shift)
                {
                    return (juce::uint8) ((pixel & mask) >> shift);
                };
                bitmap.setPixelColour (x, y, juce::Colour (channel (image->red_mask, redShift),
                                                           channel (image->green_mask, greenShift),
                                                           channel (image->blue_mask, blueShift)));
            }
        }
    }

    XDestroyImage (image);
    return result;
}

void XWindowGrabber::unmapWindow (WindowId window)
{
    if (auto* d = asDisplay (display))
    {
        XUnmapWindow (d, (Window) window);
        XSync (d, False);
    }
}

void XWindowGrabber::mapWindow (WindowId window)
{
    if (auto* d = asDisplay (display))
    {
        XMapWindow (d, (Window) window);
        XSync (d, False);
    }
}

bool XWindowGrabber::isViewable (WindowId window)
{
    auto* d = asDisplay (display);
    XWindowAttributes attributes {};
    return d != nullptr && window != 0 && XGetWindowAttributes (d, (Window) window, &attributes) != 0
           && attributes.map_state == IsViewable;
}

XWindowGrabber::WindowId XWindowGrabber::findInnermostWindowAt (WindowId window, int x, int y, int& xInside, int& yInside)
{
    xInside = x;
    yInside = y;

    auto* d = asDisplay (display);
    if (d == nullptr)
        return 0;

    auto current = (Window) window;

    for (;;)
    {
        // The mapped child of current that holds the point, if any; then the point in it.
        Window child = 0, unused = 0;
        int sameX = 0, sameY = 0, childX = 0, childY = 0;

        if (XTranslateCoordinates (d, current, current, xInside, yInside, &sameX, &sameY, &child) == 0 || child == 0)
            return current;

        if (XTranslateCoordinates (d, current, child, xInside, yInside, &childX, &childY, &unused) == 0)
            return current;

        current = child;
        xInside = childX;
        yInside = childY;
    }
}

bool XWindowGrabber::sendClick (WindowId window, int x, int y, bool shift)
{
    auto* d = asDisplay (display);
    if (d == nullptr)
        return false;

    int tx = 0, ty = 0;
    const auto target = (Window) findInnermostWindowAt (window, x, y, tx, ty);

    int rootX = 0, rootY = 0;
    Window unused = 0;
    const auto root = DefaultRootWindow (d);
    XTranslateCoordinates (d, target, root, tx, ty, &rootX, &rootY, &unused);

    const auto modifiers = shift ? (unsigned int) ShiftMask : 0u;

    XEvent event {};
    event.xbutton.type = ButtonPress;
    event.xbutton.display = d;
    event.xbutton.window = target;
    event.xbutton.root = root;
    event.xbutton.subwindow = 0;
    event.xbutton.time = CurrentTime;
    event.xbutton.x = tx;
    event.xbutton.y = ty;
    event.xbutton.x_root = rootX;
    event.xbutton.y_root = rootY;
    event.xbutton.state = modifiers;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;

    if (XSendEvent (d, target, True, ButtonPressMask, &event) == 0)
        return false;

    event.xbutton.type = ButtonRelease;
    event.xbutton.state = modifiers | Button1Mask;

    if (XSendEvent (d, target, True, ButtonReleaseMask, &event) == 0)
        return false;

    XSync (d, False);
    return true;
}

void XWindowGrabber::warpPointer (int x, int y)
{
    if (auto* d = asDisplay (display))
    {
        XWarpPointer (d, 0, DefaultRootWindow (d), 0, 0, 0, 0, x, y);
        XSync (d, False);
    }
}

std::string XWindowGrabber::findClippingWindow (WindowId window)
{
    auto* d = asDisplay (display);
    return d != nullptr && window != 0 ? findClippingDescendant (d, (Window) window) : std::string();
}

int XWindowGrabber::countAllWindows()
{
    auto* d = asDisplay (display);
    return d != nullptr ? countDescendants (d, DefaultRootWindow (d)) : 0;
}
} // namespace vk::test
