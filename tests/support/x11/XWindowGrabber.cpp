/*
 * Reads window and screen pixels, maps and unmaps windows, moves the pointer and sends synthetic
 * clicks over one Xlib connection opened in the constructor. Both grabs go through readPixels,
 * which copies an XGetImage result into a JUCE RGB image by splitting each pixel with the image's
 * own colour masks. Clicks use the shared xlib helpers to find the innermost window under the
 * point and send it a press and then a release. With no connection, public methods do nothing or
 * return an empty, zero or false result.
 */
#include "tests/support/x11/XWindowGrabber.h"

#include "tests/support/x11/XlibQueries.h"

#include <X11/Xutil.h>

namespace vk::test
{
namespace
{
using xlib::asDisplay;

// Counts the zero bits below the lowest set bit of a colour mask, so that the masked bits can be
// shifted down; a mask of 0xff0000 gives 16, and a zero mask gives 0.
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

// Counts every window below window but not window itself: its children plus, recursively, all of
// theirs.
int countDescendants (Display* display, Window window)
{
    const auto children = xlib::childrenOf (display, window);
    int count = (int) children.size();
    for (auto child : children)
        count += countDescendants (display, child);

    return count;
}
// Searches depth-first for the first mapped child that is wider or taller than its direct parent.
// Unmapped children are never reported, but their subtrees are still searched. A 400x300 window
// with a mapped 500x300 child is reported with both sizes. A failed attribute or tree query gives
// an empty string.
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

    // The loop stops at the first non-empty result, so later siblings are not searched.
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
    // XGetImage needs a viewable window, hence this check before the read.
    if (d == nullptr || window == 0 || ! isViewable (window))
        return {};

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (d, (Window) window, &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0)
        return {};

    // The area starts at the window's own origin, so the whole window is read, children included.
    return readPixels (window, { attributes.width, attributes.height });
}

juce::Image XWindowGrabber::grabScreenArea (juce::Rectangle<int> area)
{
    auto* d = asDisplay (display);
    if (d == nullptr)
        return {};

    const juce::Rectangle<int> screen (DisplayWidth (d, DefaultScreen (d)), DisplayHeight (d, DefaultScreen (d)));
    // The area must lie wholly on the default screen; on a 1920x1080 screen, (1900, 0, 40, 10) is
    // refused.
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
                // With a red mask of 0xff0000 and a shift of 16, the pixel 0x336699 gives red
                // 0x33.
                const auto channel = [pixel] (unsigned long mask, int shift) {
                    return (juce::uint8) ((pixel & mask) >> shift);
                };
                bitmap.setPixelColour (x, y, juce::Colour (channel (image->red_mask, redShift), channel (image->green_mask, greenShift), channel (image->blue_mask, blueShift)));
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
    // The point is copied in first because innermostWindowAt rewrites it in place; with no
    // connection the result is 0 and the point stays as given.
    xInside = x;
    yInside = y;

    auto* d = asDisplay (display);
    return d != nullptr ? xlib::innermostWindowAt (d, (Window) window, xInside, yInside) : 0;
}

bool XWindowGrabber::sendClick (WindowId window, int x, int y, bool shift)
{
    auto* d = asDisplay (display);
    if (d == nullptr)
        return false;

    int tx = 0, ty = 0;
    const auto target = (Window) findInnermostWindowAt (window, x, y, tx, ty);
    const auto modifiers = shift ? (unsigned int) ShiftMask : 0u;

    // The release carries Button1Mask because X event state gives the buttons held just before the
    // event. The release is not sent if the press failed.
    return xlib::sendButtonEvent (d, target, { tx, ty }, Button1, true, modifiers)
           && xlib::sendButtonEvent (d, target, { tx, ty }, Button1, false, modifiers | Button1Mask);
}

void XWindowGrabber::warpPointer (int x, int y)
{
    if (auto* d = asDisplay (display))
    {
        // A zero source window moves the pointer wherever it is, and x and y are absolute root
        // coordinates.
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
