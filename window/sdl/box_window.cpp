// The box's window: its layout, its drawing on the window's surface, and its events.
#include "window/sdl/box_window.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <SDL_ttf.h>

#include "window/sdl/builtin_font.h"
#include "window/sdl/layer.h"
#include "window/sdl/native_keys.h"
#include "window/sdl/wayland/connection.h"
#include "window/sdl/x11/desktop.h"

namespace sdl_layer {

void (*boxShown)(const BoxWindow& box) = nullptr;

namespace {

// The sizes at 96 dpi, the desktop's scale 1; a box is laid out at its desktop's.
constexpr int kFontSize = 12;  // the pixel height of Win32's message font at 96 dpi
constexpr int kIconFontSize = 22;
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 8;
constexpr int kMaxTextWidth = 480;  // longer lines wrap at a space
constexpr int kLeading = 3;         // between lines, as Win32's message font has

constexpr SDL_Color kFace{240, 240, 240, 255};
constexpr SDL_Color kInk{0, 0, 0, 255};
constexpr SDL_Color kButtonFace{225, 225, 225, 255};
constexpr SDL_Color kButtonPushed{204, 228, 247, 255};
constexpr SDL_Color kButtonEdge{173, 173, 173, 255};
constexpr SDL_Color kFocusEdge{0, 120, 215, 255};

constexpr const char* kPreferredFont = "DejaVu Sans";

// What text is drawn with: a TrueType font, or else the built-in bitmap font with
// `pixel` screen pixels to its own.
struct Face {
    TTF_Font* ttf = nullptr;
    int pixel = 1;
};

struct Fonts {
    bool searched = false;
    std::string file;  // the font fontconfig found that opens; empty for none
    int scale = 0;     // the scale in hundredths the faces were opened for
    Face text, icon;
};

Fonts& TheFonts() {
    static Fonts fonts;
    return fonts;
}

int Scaled(int size, double scale) { return static_cast<int>(std::lround(size * scale)); }

// The file of the first sans face fontconfig offers that opens, DejaVu Sans first:
// fontconfig knows where each distribution keeps its fonts.
std::string FindFontFile(std::string& why) {
    // A configuration of its own, given back once the file is found: the font is looked
    // for once, and fontconfig's default one would stay for the whole run.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        why = "fontconfig could not start";
        return "";
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kPreferredFont));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    std::string found;
    why = "fontconfig knows no font";
    for (int i = 0; set && i < set->nfont && found.empty(); ++i) {
        FcChar8* file = nullptr;
        FcBool scalable = FcFalse;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        if (FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch &&
            !scalable)
            continue;
        const char* path = reinterpret_cast<const char*>(file);
        if (TTF_Font* font = TTF_OpenFont(path, kFontSize)) {
            TTF_CloseFont(font);
            found = path;
        } else {
            why = TTF_GetError();
        }
    }
    if (set) FcFontSetDestroy(set);
    FcConfigDestroy(config);
    return found;
}

void CloseFaces(Fonts& fonts) {
    for (Face* face : {&fonts.text, &fonts.icon}) {
        if (face->ttf) TTF_CloseFont(face->ttf);
        *face = Face{};
    }
}

// The faces for a box at `scale`; the font is looked for once in a run, and where none
// opens the boxes are drawn with the built-in one, which needs no file.
void LoadFonts(Fonts& fonts, double scale) {
    const int hundredths = Scaled(100, scale);
    if (fonts.searched && fonts.scale == hundredths) return;
    if (!fonts.searched) {
        fonts.searched = true;
        std::string why;
        if (!TTF_WasInit() && TTF_Init() != 0)
            why = TTF_GetError();
        else
            fonts.file = FindFontFile(why);
        if (fonts.file.empty())
            std::fprintf(stderr,
                         "No font for the message boxes: neither %s nor another sans face "
                         "could be opened (%s); they are drawn with a built-in font.\n",
                         kPreferredFont, why.c_str());
    }
    CloseFaces(fonts);
    fonts.scale = hundredths;
    if (!fonts.file.empty()) {
        fonts.text.ttf = TTF_OpenFont(fonts.file.c_str(), Scaled(kFontSize, scale));
        fonts.icon.ttf = TTF_OpenFont(fonts.file.c_str(), Scaled(kIconFontSize, scale));
        if (fonts.icon.ttf) TTF_SetFontStyle(fonts.icon.ttf, TTF_STYLE_BOLD);
    }
    if (!fonts.text.ttf || !fonts.icon.ttf) {  // a file that opened once and no longer does
        CloseFaces(fonts);
        fonts.text.pixel = std::max(1, Scaled(1, scale));
        fonts.icon.pixel = 2 * fonts.text.pixel;
    }
}

int TextWidth(const Face& face, const std::string& text) {
    if (text.empty()) return 0;
    if (!face.ttf) return static_cast<int>(text.size()) * kBuiltinAdvance * face.pixel;
    int width = 0, height = 0;
    if (TTF_SizeText(face.ttf, text.c_str(), &width, &height) != 0) return 0;
    return width;
}

int TextHeight(const Face& face) {
    return face.ttf ? TTF_FontHeight(face.ttf) : kBuiltinRows * face.pixel;
}

int LineStep(const Face& face, double scale) {
    const int skip = face.ttf ? TTF_FontLineSkip(face.ttf) : (kBuiltinRows + 2) * face.pixel;
    return skip + Scaled(kLeading, scale);
}

// The text's lines: its own line breaks, and a break at the last space that keeps a
// line within kMaxTextWidth, as Win32 wraps a box's text.
std::vector<std::string> WrapText(const Face& font, const char* text, double scale) {
    const int maxWidth = Scaled(kMaxTextWidth, scale);
    std::vector<std::string> lines;
    const char* start = text;
    for (;;) {
        const char* end = std::strchr(start, '\n');
        std::string paragraph = end ? std::string(start, end) : std::string(start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        while (TextWidth(font, paragraph) > maxWidth) {
            size_t cut = paragraph.rfind(' ');
            while (cut != std::string::npos && cut > 0 &&
                   TextWidth(font, paragraph.substr(0, cut)) > maxWidth)
                cut = paragraph.rfind(' ', cut - 1);
            if (cut == std::string::npos || cut == 0) break;  // one word too long: as it is
            lines.push_back(paragraph.substr(0, cut));
            paragraph.erase(0, cut + 1);
        }
        lines.push_back(paragraph);
        if (!end) break;
        start = end + 1;
    }
    return lines;
}

// Places the icon, the text and the buttons at the box's scale; gives the window's size.
SDL_Point Layout(BoxWindow& box, const Face& font) {
    const double scale = box.scale;
    const int margin = Scaled(kMargin, scale), iconSize = Scaled(kIconSize, scale);
    const int buttonWidth = Scaled(kButtonWidth, scale), gap = Scaled(kButtonGap, scale);
    const int buttonHeight = Scaled(kButtonHeight, scale);
    int textWidth = 0;
    for (const std::string& line : box.lines)
        textWidth = std::max(textWidth, TextWidth(font, line));
    const int textHeight =
        LineStep(font, scale) * static_cast<int>(box.lines.size()) - Scaled(kLeading, scale);
    const int textLeft = margin + (box.icon ? iconSize + margin : 0);
    const int top =
        box.icon && textHeight < iconSize ? margin + (iconSize - textHeight) / 2 : margin;
    box.textArea = SDL_Rect{textLeft, top, textWidth, textHeight};
    const int contentBottom = std::max(top + textHeight, box.icon ? margin + iconSize : 0);
    const int rowWidth = box.buttons.count * buttonWidth + (box.buttons.count - 1) * gap;
    const int width =
        std::max({textLeft + textWidth + margin, rowWidth + 2 * margin, Scaled(180, scale)});
    const int rowTop = contentBottom + 2 * margin;
    // The buttons sit centred in a row of their own, the first on the left.
    int x = (width - rowWidth) / 2;
    for (int i = 0; i < box.buttons.count; ++i, x += buttonWidth + gap)
        box.buttonRects[i] = SDL_Rect{x, rowTop, buttonWidth, buttonHeight};
    return SDL_Point{width, rowTop + buttonHeight + margin};
}

void Fill(SDL_Surface* surface, const SDL_Rect& rect, SDL_Color colour) {
    SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, colour.r, colour.g, colour.b));
}

void BlitBuiltin(SDL_Surface* surface, int pixel, const char* text, SDL_Color colour, int x,
                 int y) {
    for (; *text; ++text, x += kBuiltinAdvance * pixel) {
        int row = 0, column = 0;
        for (const char* cell = BuiltinGlyph(*text); *cell; ++cell) {
            if (*cell == '|') {
                ++row, column = 0;
                continue;
            }
            if (*cell == '#')
                Fill(surface, SDL_Rect{x + column * pixel, y + row * pixel, pixel, pixel}, colour);
            ++column;
        }
    }
}

void Blit(SDL_Surface* surface, const Face& font, const char* text, SDL_Color colour, int x,
          int y) {
    if (!*text) return;
    if (!font.ttf) return BlitBuiltin(surface, font.pixel, text, colour, x, y);
    if (SDL_Surface* ink = TTF_RenderText_Blended(font.ttf, text, colour)) {
        SDL_Rect at{x, y, 0, 0};
        SDL_BlitSurface(ink, nullptr, surface, &at);
        SDL_FreeSurface(ink);
    }
}

void BlitCentred(SDL_Surface* surface, const Face& font, const char* text, SDL_Color colour,
                 const SDL_Rect& rect) {
    Blit(surface, font, text, colour, rect.x + (rect.w - TextWidth(font, text)) / 2,
         rect.y + (rect.h - TextHeight(font)) / 2);
}

// The style's icon: a round badge with its sign, in the colours Win32's icons use.
void DrawIcon(SDL_Surface* surface, const BoxWindow& box, const Face& font) {
    const char* sign = "i";
    SDL_Color badge{0, 103, 192, 255}, ink{255, 255, 255, 255};
    switch (box.icon) {
        case MB_ICONSTOP: sign = "X", badge = {196, 43, 28, 255}; break;
        case MB_ICONEXCLAMATION: sign = "!", badge = {252, 185, 0, 255}, ink = kInk; break;
        case MB_ICONQUESTION: sign = "?"; break;
        default: break;
    }
    const int margin = Scaled(kMargin, box.scale), size = Scaled(kIconSize, box.scale);
    const int radius = size / 2;
    for (int dy = -radius; dy < radius; ++dy) {
        int half = 0;
        while ((half + 1) * (half + 1) + (dy + 0.5) * (dy + 0.5) <= radius * radius) ++half;
        Fill(surface, SDL_Rect{margin + radius - half, margin + radius + dy, 2 * half, 1}, badge);
    }
    BlitCentred(surface, font, sign, ink, SDL_Rect{margin, margin, size, size});
}

void DrawButton(SDL_Surface* surface, const BoxWindow& box, int i, const Face& font) {
    const SDL_Rect& rect = box.buttonRects[i];
    const bool focused = box.state.focus == i;
    const int edge = std::max(1, Scaled(focused ? 2 : 1, box.scale));
    Fill(surface, rect, focused ? kFocusEdge : kButtonEdge);
    Fill(surface, SDL_Rect{rect.x + edge, rect.y + edge, rect.w - 2 * edge, rect.h - 2 * edge},
         box.state.pushed == i ? kButtonPushed : kButtonFace);
    BlitCentred(surface, font, box.buttons.buttons[i].label, kInk, rect);
}

void RestoreGlContext(const BoxWindow& box) {
    if (SDL_GL_GetCurrentContext() == box.glContext) return;
    // Only a context that still exists: the box's loop may have run its deletion.
    for (const auto& [handle, context] : State().contexts)
        if (context.gl == box.glContext) {
            SDL_GL_MakeCurrent(box.glWindow, box.glContext);
            return;
        }
}

void Draw(const BoxWindow& box) {
    SDL_Surface* surface = SDL_GetWindowSurface(box.sdl);
    if (!surface) return;
    const Fonts& fonts = TheFonts();
    Fill(surface, SDL_Rect{0, 0, surface->w, surface->h}, kFace);
    if (box.icon) DrawIcon(surface, box, fonts.icon);
    int y = box.textArea.y;
    for (const std::string& line : box.lines) {
        Blit(surface, fonts.text, line.c_str(), kInk, box.textArea.x, y);
        y += LineStep(fonts.text, box.scale);
    }
    for (int i = 0; i < box.buttons.count; ++i) DrawButton(surface, box, i, fonts.text);
    SDL_UpdateWindowSurface(box.sdl);
    RestoreGlContext(box);
}

BoxWindow* FindBox(Uint32 sdlId) {
    for (BoxWindow* box : State().boxes)
        if (box->sdlId == sdlId) return box;
    return nullptr;
}

// The innermost open box that window `sdlId` owns.
BoxWindow* BoxOwnedBy(Uint32 sdlId) {
    const auto& boxes = State().boxes;
    for (auto box = boxes.rbegin(); box != boxes.rend(); ++box)
        if ((*box)->owner && SDL_GetWindowID((*box)->owner) == sdlId) return *box;
    return nullptr;
}

// A window manager gives the focus to a window that is clicked, disabled or not; on
// Win32 a click on a window disabled by its box activates the box instead.
bool KeepFocusOnBox(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT) return false;
    const Uint8 what = event.window.event;
    if (what != SDL_WINDOWEVENT_FOCUS_GAINED && what != SDL_WINDOWEVENT_TAKE_FOCUS) return false;
    BoxWindow* box = BoxOwnedBy(event.window.windowID);
    if (!box) return false;
    SDL_RaiseWindow(box->sdl);
    SDL_SetWindowInputFocus(box->sdl);
    return true;
}

// The desktop's scale, 96 dpi being 1: Xft.dpi on X11. A Wayland compositor scales a
// window to its output itself (SDL asks for no buffer of the output's scale).
double DesktopScale(const X11Desktop* desktop) {
    if (!desktop || desktop->dpi <= 0) return 1.0;
    return std::clamp(desktop->dpi / 96.0, 1.0, 8.0);
}

bool Inside(const SDL_Rect& rect, int x, int y) {
    const SDL_Point point{x, y};
    return SDL_PointInRect(&point, &rect);
}

// Win32 centres a box on its owner's monitor, and an unowned one on the monitor of the
// pointer (the primary one where the pointer is on none), never across two.
SDL_Point BoxPosition(const X11Desktop* desktop, SDL_Window* owner, SDL_Point size) {
    if (!desktop || desktop->monitors.empty()) {
        const int display = owner ? std::max(0, SDL_GetWindowDisplayIndex(owner)) : 0;
        return SDL_Point{static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
                         static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display))};
    }
    SDL_Point at = desktop->pointer;
    bool known = desktop->pointerOnScreen;
    if (owner) {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(owner, &x, &y);
        SDL_GetWindowSize(owner, &w, &h);
        at = SDL_Point{x + w / 2, y + h / 2}, known = true;
    }
    SDL_Rect monitor = desktop->monitors.front();
    for (const SDL_Rect& each : desktop->monitors)
        if (known && Inside(each, at.x, at.y)) {
            monitor = each;
            break;
        }
    return SDL_Point{monitor.x + std::max(0, (monitor.w - size.x) / 2),
                     monitor.y + std::max(0, (monitor.h - size.y) / 2)};
}

int ButtonAt(const BoxWindow& box, int x, int y) {
    const SDL_Point point{x, y};
    for (int i = 0; i < box.buttons.count; ++i)
        if (SDL_PointInRect(&point, &box.buttonRects[i])) return i;
    return -1;
}

void TakeWindowEvent(BoxWindow& box, const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: win32_core::BoxClose(box.buttons, box.state); break;
        case SDL_WINDOWEVENT_TAKE_FOCUS: SDL_SetWindowInputFocus(box.sdl); break;
        default: break;
    }
}

void TakeKey(BoxWindow& box, const SDL_KeyboardEvent& key) {
    const UINT vk = VirtualKeyInLayout(key);
    if (key.type == SDL_KEYDOWN)
        win32_core::BoxKeyDown(box.buttons, box.state, vk, (key.keysym.mod & KMOD_SHIFT) != 0);
    else
        win32_core::BoxKeyUp(box.buttons, box.state, vk);
}

Uint32 EventWindowId(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT: return event.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return event.key.windowID;
        case SDL_TEXTINPUT: return event.text.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return event.button.windowID;
        case SDL_MOUSEMOTION: return event.motion.windowID;
        default: return 0;
    }
}

}  // namespace

bool OpenBoxWindow(BoxWindow& box, const char* caption, const char* text, UINT type,
                   SDL_Window* owner, std::string& error) {
    X11Desktop x11;
    const bool onX11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0 && ReadX11Desktop(x11);
    const X11Desktop* desktop = onX11 ? &x11 : nullptr;
    box.owner = owner;
    box.scale = DesktopScale(desktop);
    Fonts& fonts = TheFonts();
    LoadFonts(fonts, box.scale);
    box.buttons = win32_core::BoxButtonsOf(type);
    box.icon = type & MB_ICONMASK;
    box.lines = WrapText(fonts.text, text, box.scale);
    const SDL_Point size = Layout(box, fonts.text);
    const SDL_Point at = BoxPosition(desktop, owner, size);
    box.glWindow = SDL_GL_GetCurrentWindow();
    box.glContext = SDL_GL_GetCurrentContext();
    // NOTE: where SDL has a window surface of its own (X11, offscreen) it would first
    // try one drawn by a GL renderer, making a test window and contexts of its own;
    // Wayland has only that one.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "wayland") != 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // NOTE: SDL 2.26's X11 video drops a click that comes within 10 ms of the focus it
    // gives, which is the click that gives the focus under a window manager; Win32 presses
    // the button with the click that activates the box.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    box.sdl = SDL_CreateWindow(caption, at.x, at.y, size.x, size.y, SDL_WINDOW_HIDDEN);
    if (!box.sdl) {
        error = SDL_GetError();
        return false;
    }
    box.sdlId = SDL_GetWindowID(box.sdl);
    // Before the first window too: a box then watches the window system's connection.
    StartNativeKeys(box.sdl);
    if (owner) SDL_SetWindowModalFor(box.sdl, owner);  // kept above its owner
    State().boxes.push_back(&box);
    if (!WaylandCanDraw(box.sdl)) {
        error = "too few file descriptors left to draw it";
        CloseBoxWindow(box);
        return false;
    }
    SDL_ShowWindow(box.sdl);
    Draw(box);
    // NOTE: at the descriptor limit libwayland cannot pass the box's buffer to the
    // compositor and breaks the connection, after which nothing is shown and no answer
    // can come: the box was not shown.
    if (const int broken = WaylandConnectionError(box.sdl)) {
        error = std::string("the Wayland compositor's connection broke: ") + std::strerror(broken);
        CloseBoxWindow(box);
        return false;
    }
    SDL_RaiseWindow(box.sdl);
    SDL_SetWindowInputFocus(box.sdl);  // without a window manager nobody else gives it
    if (boxShown) boxShown(box);
    return true;
}

void CloseBoxWindow(BoxWindow& box) {
    auto& boxes = State().boxes;
    boxes.erase(std::remove(boxes.begin(), boxes.end(), &box), boxes.end());
    if (box.sdl) SDL_DestroyWindow(box.sdl);
    box.sdl = nullptr;
    RestoreGlContext(box);
}

bool TakeBoxEvent(const SDL_Event& event) {
    const Uint32 id = EventWindowId(event);
    if (KeepFocusOnBox(event)) return true;
    BoxWindow* box = id ? FindBox(id) : nullptr;
    if (!box) return false;
    const win32_core::BoxState before = box->state;
    switch (event.type) {
        case SDL_WINDOWEVENT:
            TakeWindowEvent(*box, event.window);
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED) Draw(*box);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: TakeKey(*box, event.key); break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT)
                win32_core::BoxMouseDown(box->state,
                                         ButtonAt(*box, event.button.x, event.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT)
                win32_core::BoxMouseUp(box->buttons, box->state,
                                       ButtonAt(*box, event.button.x, event.button.y));
            break;
        default: break;
    }
    if (box->state.focus != before.focus || box->state.pushed != before.pushed) Draw(*box);
    return true;
}

}  // namespace sdl_layer
