#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/Control.h"
#include "engine/ui/StyleBoxFlat.h"

namespace hv {

class Button;
class ColorRect;
class Font;
class Gui;
class HBoxContainer;
class KitButton;
class Label;
class LineEdit;
class ScrollContainer;
class Texture;

// The game's widget kit: the screen-scale rule for the 1280 x 720 design canvas,
// the palette, the icon of each button text, and the builders every screen makes
// its pieces with. Static only.
class UiKit {
public:
    UiKit() = delete;

    static constexpr float MIN_W = 800.0f;
    static constexpr float MIN_H = 450.0f;
    static constexpr float MIN_UNIT = 0.8f;
    static constexpr float COMPACT_H = 600.0f;
    static constexpr float TOUCH = 48.0f;
    static constexpr float LINE_EDIT_H = 44.0f;
    static constexpr float ICON_GAP = 7.0f;
    static constexpr const char* ICON_DIR = "assets/ui/icons/";

    static const glm::vec4 GOLD, TEXT, DIM, GREEN, RED, PANEL, CARD, SHADE;

    // Button text -> icon name (case counts).
    static const std::map<std::string, std::string>& icon_of();
    // The icon names the table uses, each once.
    static std::vector<std::string> icon_names();

    // --- screen scale
    static float pixel_ratio();
    // The content scale factor for a window of `px` device pixels.
    static float scale_for(glm::vec2 px, float ratio = 1.0f);
    // Puts the rule in force on the UI; changes of 0.005 or less are left alone.
    static void apply_scale(Gui* gui);
    // The visible canvas of the control's UI in design units (the design canvas
    // itself when the control is not on a UI).
    static glm::vec2 view(const Control* on);
    static bool compact(const Control* on);
    static bool portrait(const Control* on);
    static bool compact_view(glm::vec2 v) { return v.y < COMPACT_H; }

    // --- builders
    static StyleBoxFlat box(glm::vec4 bg, int radius = 14, float margin = 16.0f, glm::vec4 border = glm::vec4(0.0f));
    // A variation of the default UI font; one shared object per look.
    static std::shared_ptr<Font> font(float embolden = 0.0f, int spacing = 0);
    static std::unique_ptr<Label> label(const std::string& text, int size = 15, glm::vec4 col = TEXT);
    // The cached icon, or null when its file does not exist (looked for once).
    static std::shared_ptr<Texture> icon(const std::string& name);
    static void set_icon(Button* b, const std::string& name, int px = 0, HAlign side = HAlign::LEFT);
    static bool has_icon(const Button* b);
    static void _pad(Button* b);
    static std::string icon_for(const std::string& text);
    static void icon_only(Button* b, int px = 24);
    static void tab(Button* b, const Control* on);
    static std::unique_ptr<KitButton> tile(const std::string& text, const std::string& icon_name, int size = 13,
                                           int px = 26);
    static std::unique_ptr<KitButton> button(const std::string& text, const std::string& kind = "normal",
                                             int size = 16);
    static void paint(Button* b, const std::string& kind);
    static void choose(Button* b, bool on);
    static std::unique_ptr<LineEdit> line_edit(const std::string& placeholder, int size = 16);
    static std::unique_ptr<HBoxContainer> header(const std::string& title, std::function<void()> on_back,
                                                 std::unique_ptr<Control> right = nullptr,
                                                 const std::string& back_text = "Back");
    static std::unique_ptr<ColorRect> dim_layer();
    static std::unique_ptr<ScrollContainer> scroll(std::unique_ptr<Control> content);
    // Keeps the panel centred at `want`, shrunk to the view less `margin` a side,
    // while it is on screen.
    static void fit(Control* panel, glm::vec2 want, float margin = 12.0f);
    static void fit_now(Control* panel, glm::vec2 want, float margin, glm::vec2 view_size);
};

} // namespace hv
