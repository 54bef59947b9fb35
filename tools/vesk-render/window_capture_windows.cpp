/*
 * Copies a window's client area into a JUCE image through GDI. The window is repainted, its pixels
 * are copied into a bitmap whose memory the program can read, and these are then converted one by
 * one. Each failure yields an invalid image, which callers detect with isValid, and the GDI
 * objects are released on both the copied and the failed path.
 */
#include "vesk-render/window_capture.h"

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX // Microsoft's headers would otherwise define min and max as macros
 #endif
 #include <windows.h>

namespace veskhost
{

juce::Image captureNativeWindow (void* nativeHandle)
{
    const auto window = static_cast<HWND> (nativeHandle);
    RECT client {};
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    if (window == nullptr || ! GetClientRect (window, &client) || client.right <= 0 || client.bottom <= 0)
        return {};

    // JUCE paints on the display's refresh signal, which not every system delivers
    // (Wine does not): ask for the paint of the whole tree at once.
    RedrawWindow (window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);

    const int width = client.right, height = client.bottom;
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    // Left uncleared, since either every pixel is written below or the image is dropped.
    juce::Image image (juce::Image::RGB, width, height, false);
    const auto windowDC = GetDC (window);
    const auto memoryDC = CreateCompatibleDC (windowDC);
    void* pixels = nullptr;
    const auto bitmap = CreateDIBSection (windowDC, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap != nullptr && pixels != nullptr)
    {
        const auto previous = SelectObject (memoryDC, bitmap);
        if (BitBlt (memoryDC, 0, 0, width, height, windowDC, 0, 0, SRCCOPY))
        {
            // GDI may batch its calls; the copy must be finished before pixels is read directly.
            GdiFlush();
            const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
            const auto* source = static_cast<const juce::uint8*> (pixels);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    // Four bytes a pixel leave no row padding: at width 3, x 1, y 2 the offset is
                    // 4 * (2 * 3 + 1) = 28. The bytes run blue, green, red, unused.
                    const auto* bgrx = source + 4 * ((size_t) y * (size_t) width + (size_t) x);
                    out.setPixelColour (x, y, juce::Colour (bgrx[2], bgrx[1], bgrx[0]));
                }
        }
        else
            image = {};
        // A bitmap still selected into a device context cannot be deleted.
        SelectObject (memoryDC, previous);
    }
    else
        image = {};
    if (bitmap != nullptr)
        DeleteObject (bitmap);
    DeleteDC (memoryDC);
    ReleaseDC (window, windowDC);
    return image;
}

} // namespace veskhost
#endif
