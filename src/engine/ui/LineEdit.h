#pragma once
#include <memory>
#include <string>

#include "engine/ui/Control.h"
#include "engine/ui/Font.h"
#include "engine/ui/StyleBoxFlat.h"
#include "engine/ui/UiPainter.h"

namespace hv {

// A one-line text field: caret, selection, clipboard and typed text (the
// platform's text input, so an IME works) while it has the focus.
class LineEdit : public Control {
public:
    explicit LineEdit(std::string name = "LineEdit");

    const std::string& text() const { return _text; }
    // Replaces the text (clipped to max_length, broken UTF-8 made safe); the caret goes to the end.
    void set_text(const std::string& t);
    std::string placeholder;
    bool auto_translate = true; // for the placeholder
    int max_length = 0;         // characters; 0: no limit
    bool editable = true;
    bool secret = false; // shows a dot per character
    std::shared_ptr<Font> font;
    float font_size = 16.0f;
    glm::vec4 font_color{0.94f, 0.95f, 0.93f, 1.0f};
    glm::vec4 placeholder_color{0.94f, 0.95f, 0.93f, 0.45f};
    glm::vec4 caret_color{0.94f, 0.95f, 0.93f, 1.0f};
    glm::vec4 selection_color{0.96f, 0.74f, 0.2f, 0.35f};
    StyleBoxFlat style_normal, style_focus;

    size_t caret() const { return _caret; }
    void set_caret(size_t i);
    bool has_selection() const { return _sel_from != _caret; }
    std::string selected_text() const;
    void select_all();
    void deselect() { _sel_from = _caret; }
    // Types text at the caret, over the selection.
    void insert_text(const std::string& t);
    void delete_selection();

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;

    glm::vec2 get_minimum_size() const override;
    bool gui_input(const InputEvent& ev) override;
    void draw(UiPainter& p) override;
    void focus_changed(bool now) override;

private:
    const Font& used_font() const { return font ? *font : *Font::default_font(); }
    std::u32string shown() const;
    void changed();
    void copy_selection();
    std::u32string _chars;
    std::string _text;
    size_t _caret = 0;
    size_t _sel_from = 0;
    float _scroll_x = 0.0f;
};

} // namespace hv
