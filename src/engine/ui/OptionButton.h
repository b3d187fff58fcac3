#pragma once
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Signal.h"
#include "engine/ui/Button.h"

namespace hv {

// A drop-down list: the button shows the chosen item; pressing it opens the list
// over everything else on its layer, and picking an item says `item_selected`.
// A click outside the list or Escape closes it without a pick. Items may carry a
// colour swatch.
class OptionButton : public Button {
public:
    explicit OptionButton(std::string name = "OptionButton");
    ~OptionButton() override;

    void add_item(const std::string& text, glm::vec4 swatch = glm::vec4(0.0f));
    void clear_items();
    int item_count() const { return static_cast<int>(_items.size()); }
    const std::string& item_text(int i) const;
    glm::vec4 item_swatch(int i) const;
    int selected() const { return _selected; }
    // Shows that item without a word (-1 or out of range: none).
    void select(int i);
    // Picks an item as the player would: selects it and says `item_selected` when it changed.
    void pick(int i);

    bool popup_open() const;
    void open_popup();
    void close_popup();
    // The list's item buttons while it is open, for screens and tests.
    std::vector<Button*> popup_items() const;

    float item_height = 38.0f;
    Signal<int> item_selected;

    glm::vec2 get_minimum_size() const override;
    void draw(UiPainter& p) override;

private:
    struct Item {
        std::string text;
        glm::vec4 swatch;
    };
    std::vector<Item> _items;
    int _selected = -1;
    Control* _popup = nullptr;
    std::weak_ptr<void> _popup_life;
};

} // namespace hv
