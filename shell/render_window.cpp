#include "shell/render_window.h"

#include <cstring>

#include "render/render_state.h"
#include "shell/window_proc.h"

RenderWindow renderWindow;
PIXELFORMATDESCRIPTOR pixelFormatRequest;
bool (*renderDefaultsInitializer)() = InitRenderState;

namespace {

const char* const kClassName = "OpenGL";

// NOTE: newer SDKs declare a longer DEVMODEA; the display-settings call reads dmSize
// bytes, and the mode is asked for in the 148-byte form.
constexpr WORD kDisplayModeSize = 148;

struct WindowStyles {
    DWORD style;  // without the clip flags, as AdjustWindowRectEx is given it
    DWORD exStyle;
};

// Creation gives up: what it has acquired, and the display, go back before the box shows.
bool Abandon(const char* text) {
    DestroyRenderWindow();
    MessageBoxA(nullptr, text, "ERROR", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void ReportFailedRelease(const char* text) {
    MessageBoxA(nullptr, text, "SHUTDOWN ERROR", MB_OK | MB_ICONINFORMATION);
}

bool RegisterViewerClass() {
    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    // Own DC: the device context is taken once and kept for the window's life.
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = ViewerWindowProc;
    windowClass.hInstance = renderWindow.instanceHandle;
    windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // No background brush: every frame covers the client area, nothing is erased.
    windowClass.lpszClassName = kClassName;
    return RegisterClassA(&windowClass) != 0;
}

// True when the display now runs the mode, or the user took windowed mode instead.
bool SwitchDisplay(int width, int height, int bits) {
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = kDisplayModeSize;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;  // no refresh rate
    mode.dmBitsPerPel = static_cast<DWORD>(bits);
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) return true;

    if (MessageBoxA(nullptr,
                    "The Requested Fullscreen Mode Is Not Supported By\n"
                    "Your Video Card. Use Windowed Mode Instead?",
                    "Tavrin GL", MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
        renderWindow.fullscreen = false;
        return true;
    }
    MessageBoxA(nullptr, "Program Will Now Close.", "ERROR", MB_OK | MB_ICONSTOP);
    return false;
}

WindowStyles ChooseStyles(bool fullscreen) {
    if (fullscreen) return {WS_POPUP, WS_EX_APPWINDOW};
    return {WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE};
}

// Created hidden, its outer corner at the screen's, its client area width x height.
bool CreateViewerWindow(const char* title, int width, int height) {
    const WindowStyles styles = ChooseStyles(renderWindow.fullscreen);
    if (renderWindow.fullscreen) ShowCursor(FALSE);
    RECT rect = {0, 0, width, height};
    AdjustWindowRectEx(&rect, styles.style, FALSE, styles.exStyle);
    renderWindow.windowHandle = CreateWindowExA(
        styles.exStyle, kClassName, title, styles.style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
        static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top), nullptr,
        nullptr, renderWindow.instanceHandle, nullptr);
    return renderWindow.windowHandle != nullptr;
}

void FillPixelFormatRequest(int bits) {
    PIXELFORMATDESCRIPTOR& format = pixelFormatRequest;
    if (format.nSize != 0) return;  // an earlier creation filled it
    std::memset(&format, 0, sizeof format);
    format.nSize = static_cast<WORD>(sizeof format);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = static_cast<BYTE>(bits);
    format.cDepthBits = 16;
    format.iLayerType = PFD_MAIN_PLANE;
}

// Device context, pixel format and a current rendering context.
bool AttachRenderContext() {
    RenderWindow& w = renderWindow;
    w.deviceContext = GetDC(w.windowHandle);
    if (!w.deviceContext) return Abandon("Can't Create A GL Device Context.");
    const int format = ChoosePixelFormat(w.deviceContext, &pixelFormatRequest);
    if (format == 0) return Abandon("Can't Find A Suitable PixelFormat.");
    if (!SetPixelFormat(w.deviceContext, format, &pixelFormatRequest))
        return Abandon("Can't Set The PixelFormat.");
    w.renderContext = wglCreateContext(w.deviceContext);
    if (!w.renderContext) return Abandon("Can't Create A GL Rendering Context.");
    if (!wglMakeCurrent(w.deviceContext, w.renderContext))
        return Abandon("Can't Activate The GL Rendering Context.");
    return true;
}

void ReleaseRenderContext() {
    if (!wglMakeCurrent(nullptr, nullptr)) ReportFailedRelease("Release Of DC And RC Failed.");
    // Deleted even when it could not be made non-current.
    if (!wglDeleteContext(renderWindow.renderContext))
        ReportFailedRelease("Release Rendering Context Failed.");
    renderWindow.renderContext = nullptr;
}

}  // namespace

bool CreateRenderWindow(const char* title, int width, int height, int bits, bool fullscreen) {
    renderWindow.fullscreen = fullscreen;
    renderWindow.instanceHandle = GetModuleHandleA(nullptr);
    if (!RegisterViewerClass()) {
        MessageBoxA(nullptr, "Failed To Register The Window Class.", "ERROR",
                    MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (renderWindow.fullscreen && !SwitchDisplay(width, height, bits)) return false;
    if (!CreateViewerWindow(title, width, height)) return Abandon("Window Creation Error.");
    FillPixelFormatRequest(bits);
    if (!AttachRenderContext()) return false;

    ShowWindow(renderWindow.windowHandle, SW_SHOW);
    SetForegroundWindow(renderWindow.windowHandle);
    SetFocus(renderWindow.windowHandle);
    // The requested size, not a measured one: the client area has exactly that size.
    ResizeProjection(width, height);
    if (!renderDefaultsInitializer()) return Abandon("Initialization Failed.");
    return true;
}

void DestroyRenderWindow() {
    RenderWindow& w = renderWindow;
    if (w.fullscreen) {
        // First, so that any box below opens on the usual desktop.
        ChangeDisplaySettingsA(nullptr, 0);
        ShowCursor(TRUE);
    }
    // Each handle is dropped after its one release attempt, failed or not.
    if (w.renderContext) ReleaseRenderContext();
    if (w.deviceContext) {
        if (!ReleaseDC(w.windowHandle, w.deviceContext))
            ReportFailedRelease("Release Device Context Failed.");
        w.deviceContext = nullptr;
    }
    if (w.windowHandle) {
        if (!DestroyWindow(w.windowHandle)) ReportFailedRelease("Could Not Release hWnd.");
        w.windowHandle = nullptr;
    }
    if (!UnregisterClassA(kClassName, w.instanceHandle))
        ReportFailedRelease("Could Not Unregister Class.");
    w.instanceHandle = nullptr;
}
