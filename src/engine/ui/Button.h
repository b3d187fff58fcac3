#pragma once
#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "engine/ui/ButtonGroup.h"
#include "engine/ui/Control.h"
#include "engine/ui/Font.h"
#include "engine/ui/ShapedLine.h"
#include "engine/ui/StyleBoxFlat.h"
#include "engine/ui/UiPainter.h"

namespace hv {

// A push or toggle button with a style box, text colour and icon colour per
// state. A press counts on release over the button (or on Enter/Space while it
// has the focus).
class Button : public Control {
public:
    enum class State { NORMAL, HOVER, PRESSED, DISABLED, HOVER_PRESSED };
    explicit Button(std::string name = "Button", std::string text = "");
    ~Button() override;

    std::string text;
    std::shared_ptr<Font> font;
    float font_size = 16.0f;
    HAlign alignment = HAlign::CENTER;
    bool clip_text = false;
    // With clip_text: a caption wider than the button is drawn smaller, down to
    // MIN_SHRINK of font_size, before anything is clipped (long translations).
    bool shrink_to_fit = false;
    static constexpr float MIN_SHRINK = 0.55f;
    // The size the caption is drawn at now (font_size unless it was shrunk).
    float fitted_font_size() const;
    bool auto_translate = true;
    // The button's own icon; with expand_icon it is scaled to fit the content box.
    std::shared_ptr<Texture> icon;
    bool expand_icon = false;
    HAlign icon_alignment = HAlign::LEFT;
    VAlign icon_vertical_alignment = VAlign::CENTER;
    float icon_max_width = 0.0f; // 0: no limit
    float icon_separation = 4.0f;

    StyleBoxFlat style_normal, style_hover, style_pressed, style_disabled, style_focus;
    bool draw_focus = true;
    glm::vec4 font_color{0.94f, 0.95f, 0.93f, 1.0f};
    glm::vec4 font_hover_color{1.0f}, font_pressed_color{1.0f}, font_focus_color{1.0f}, font_hover_pressed_color{1.0f};
    glm::vec4 font_disabled_color{1.0f, 1.0f, 1.0f, 0.45f};
    glm::vec4 icon_normal_color{1.0f}, icon_hover_color{1.0f}, icon_pressed_color{1.0f}, icon_focus_color{1.0f},
        icon_hover_pressed_color{1.0f}, icon_disabled_color{1.0f, 1.0f, 1.0f, 0.45f};
    int font_outline_size = 0;
    glm::vec4 font_outline_color{0.0f, 0.0f, 0.0f, 1.0f};

    bool disabled() const { return _disabled; }
    void set_disabled(bool d);
    bool toggle_mode = false;
    bool is_pressed() const { return _toggled; }
    // Sets a toggle button's state; emits `toggled` when it changes.
    void set_pressed(bool on);
    void set_button_group(std::shared_ptr<ButtonGroup> g);
    const std::shared_ptr<ButtonGroup>& button_group() const { return _group; }
    // Holding the pointer down on it right now.
    bool is_held() const { return _held; }
    State draw_state() const;
    const StyleBoxFlat& style_for(State s) const;
    glm::vec4 text_color() const;
    glm::vec4 icon_color() const;
    std::string shown_text() const;
    const Font& used_font() const { return font ? *font : *Font::default_font(); }

    Signal<> pressed;
    Signal<bool> toggled;
    Signal<> button_down;
    Signal<> button_up;

    glm::vec2 get_minimum_size() const override;
    bool gui_input(const InputEvent& ev) override;
    void draw(UiPainter& p) override;

private:
    void activate();
    bool _disabled = false;
    bool _toggled = false;
    bool _held = false;
    std::shared_ptr<ButtonGroup> _group;
    // The shaped caption, kept while text, font and size stay the same.
    struct Memo {
        std::string text;
        uint64_t font_uid = 0, font_rev = 0;
        float size = -1.0f;
        ShapedLine line;
    };
    mutable Memo _memo;
    const ShapedLine& caption(const std::string& shown) const;
    float _fitted_size(const std::string& shown, float room) const;
};

} // namespace hv
