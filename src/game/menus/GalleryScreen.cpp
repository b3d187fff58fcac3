/*
 * Shows one photo with a caption, a strip of thumbnails and paging buttons. The constructor builds
 * the whole tree, so the other methods can use its controls without checking them. Presses only
 * call the on_ callbacks; the pictures change when show_picture() and set_thumbs() are called with
 * the new state. Thumbnails go from load_photo() through shrink() into a cache by path, so paging
 * back and forth does not read the files again.
 */
#include "game/menus/GalleryScreen.h"

#include <algorithm>

#include "engine/core/Files.h"
#include "engine/core/SceneTree.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/ColorRect.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/TextureRect.h"
#include "engine/ui/VBoxContainer.h"
#include "game/core/KitButton.h"
#include "game/core/UiKit.h"

namespace hv {

namespace {

constexpr int LAYER = 1;
const glm::vec4 BROKEN_BG{0.32f, 0.1f, 0.1f, 0.9f};
const glm::vec4 PICTURE_BG{0.03f, 0.05f, 0.08f, 1.0f};

// Used for the large picture and for the tiles. IGNORE lets a press go through the words to the
// tile's button below.
std::unique_ptr<Label> broken_label(int size) {
    auto l = UiKit::label("Broken photo", size, UiKit::RED);
    l->set_full_rect();
    l->horizontal_alignment = HAlign::CENTER;
    l->vertical_alignment = VAlign::CENTER;
    l->autowrap = true;
    l->mouse_filter = MouseFilter::IGNORE;
    return l;
}

} // namespace

GalleryScreen::GalleryScreen() : UiLayer("Gallery", LAYER) {
    set_visible(false);
    add_child(UiKit::dim_layer());
    auto panel = std::make_unique<Panel>("Panel");
    panel->style = UiKit::box(UiKit::PANEL, 16, 16.0f);
    panel->mouse_filter = MouseFilter::STOP;
    UiKit::fit(panel.get(), {940.0f, 660.0f});

    auto column = std::make_unique<VBoxContainer>("Column");
    column->set_full_rect();
    column->set_offsets({16.0f, 16.0f, -16.0f, -16.0f});
    column->separation = 8.0f;

    // 1. The header with Back, and Open and Delete for the photo on show.
    {
        auto right = std::make_unique<HBoxContainer>("Actions");
        right->separation = 8.0f;
        auto open = UiKit::button("Open", "normal", 15);
        open->set_name("Open");
        UiKit::set_icon(open.get(), "share");
        open->custom_minimum_size = {110.0f, UiKit::LINE_EDIT_H};
        // This callback and the others are tested at press time, so they may be set after
        // construction or left empty.
        open->pressed.connect([this]() {
            if (on_open) on_open();
        });
        _open = static_cast<Button*>(right->add_child(std::move(open)));
        auto del = UiKit::button("Delete", "normal", 15);
        del->set_name("Delete");
        UiKit::set_icon(del.get(), "trash");
        del->custom_minimum_size = {110.0f, UiKit::LINE_EDIT_H};
        del->pressed.connect([this]() {
            if (on_delete) on_delete();
        });
        _delete = static_cast<Button*>(right->add_child(std::move(del)));
        column->add_child(UiKit::header(
            "PHOTOS",
            [this]() {
                if (on_back) on_back();
            },
            std::move(right)));
    }

    // 2. The picture, fitted and centred, with the broken mark over it.
    {
        auto area = std::make_unique<ColorRect>("PictureArea", PICTURE_BG);
        area->size_flags_vertical = SizeFlags::EXPAND_FILL;
        area->mouse_filter = MouseFilter::IGNORE;
        auto pic = std::make_unique<TextureRect>("Picture");
        pic->set_full_rect();
        // Lets the picture be smaller than its pixels, so a large photo is fitted to the area
        // instead of stretching the panel.
        pic->expand = true;
        pic->stretch = TextureRect::Stretch::KEEP_ASPECT_CENTERED;
        _picture = static_cast<TextureRect*>(area->add_child(std::move(pic)));
        auto mark = broken_label(18);
        mark->set_name("BrokenMark");
        mark->hide();
        _broken = static_cast<Label*>(area->add_child(std::move(mark)));
        column->add_child(std::move(area));
    }

    // 3. The thumbnails around the photo on show.
    {
        auto strip = std::make_unique<HBoxContainer>("Thumbs");
        strip->separation = 8.0f;
        strip->alignment = BoxContainer::Align::CENTER;
        // The height is reserved even with no tiles, so the picture above does not change size
        // when the strip fills or empties.
        strip->custom_minimum_size = {0.0f, float(THUMB_H)};
        _thumbs = static_cast<HBoxContainer*>(column->add_child(std::move(strip)));
    }

    // 4. Previous, the caption, Next.
    {
        auto row = std::make_unique<HBoxContainer>("Nav");
        row->separation = 10.0f;
        auto prev = UiKit::button("Previous", "normal", 15);
        prev->set_name("Prev");
        prev->custom_minimum_size = {130.0f, UiKit::TOUCH};
        prev->pressed.connect([this]() {
            if (on_prev) on_prev();
        });
        row->add_child(std::move(prev));
        auto cap = UiKit::label("", 14, UiKit::DIM);
        cap->set_name("Caption");
        cap->horizontal_alignment = HAlign::CENTER;
        cap->vertical_alignment = VAlign::CENTER;
        cap->autowrap = true;
        cap->auto_translate = false;
        cap->size_flags_horizontal = SizeFlags::EXPAND_FILL;
        _caption = static_cast<Label*>(row->add_child(std::move(cap)));
        auto next = UiKit::button("Next", "normal", 15);
        next->set_name("Next");
        UiKit::set_icon(next.get(), "next", 0, HAlign::RIGHT);
        next->custom_minimum_size = {130.0f, UiKit::TOUCH};
        next->pressed.connect([this]() {
            if (on_next) on_next();
        });
        row->add_child(std::move(next));
        column->add_child(std::move(row));
    }
    panel->add_child(std::move(column));
    add_child(std::move(panel));
}

// Covers three cases: a photo with a texture is shown; a photo without one gets the broken mark,
// with Open and Delete still usable so the bad file can be removed; no photo shows neither and
// disables both buttons.
void GalleryScreen::show_picture(std::shared_ptr<Texture> tex, bool has_photo) {
    _picture->texture = std::move(tex);
    // Tests the member because tex has been moved from and is null by now.
    _broken->set_visible(has_photo && !_picture->texture);
    _delete->set_disabled(!has_photo);
    _open->set_disabled(!has_photo);
}

void GalleryScreen::set_thumbs(const std::vector<std::string>& paths, int current) {
    // A tile can be the one whose press asked for this: the old tiles leave the strip
    // at once, so the new ones take their names, and in the tree they are destroyed
    // only once the frame's work is done.
    std::vector<Node*> old;
    // The pointers are copied first, since remove_child() changes the list being walked.
    for (const auto& c : _thumbs->children())
        old.push_back(c.get());
    for (Node* c : old) {
        // A shared pointer can be held by a lambda that may be copied, which a unique one cannot.
        // The empty lambda's sole job is to keep the tile alive until it has run; with no tree,
        // the tile goes at the end of this pass.
        std::shared_ptr<Node> keep(_thumbs->remove_child(c).release());
        if (tree()) tree()->call_deferred([keep]() {});
    }
    const int n = static_cast<int>(paths.size());
    if (n == 0) return;
    const int count = std::min(n, THUMBS);
    // Centres the strip on the current photo and stops at both ends. If THUMBS were 7, then of 20
    // photos number 10 would start the strip at 7, number 1 at 0 and number 19 at 13. count is at
    // most n, so the upper bound is not negative.
    const int first = std::clamp(current - count / 2, 0, n - count);
    for (int i = first; i < first + count; ++i) {
        // i is the place in the whole list, not in the strip, and on_pick gets that same number.
        auto b = std::make_unique<Button>("Thumb" + std::to_string(i));
        b->custom_minimum_size = {float(THUMB_W), float(THUMB_H)};
        b->tooltip_text = Files::basename(paths[size_t(i)]);
        StyleBoxFlat s =
            UiKit::box(UiKit::CARD, 6, 3.0f, i == current ? UiKit::GOLD : glm::vec4(0.35f, 0.42f, 0.5f, 1.0f));
        s.set_border_width_all(i == current ? 3.0f : 1.0f);
        // One style for all four states, so hovering or focus does not hide the gold border of the
        // current photo.
        b->style_normal = b->style_hover = b->style_pressed = b->style_focus = s;
        auto tex = thumb_for(paths[size_t(i)]);
        if (tex) {
            auto pic = std::make_unique<TextureRect>("Picture");
            pic->set_full_rect();
            // Inset by the width of the thickest border, so the picture does not cover it.
            pic->set_offsets({3.0f, 3.0f, -3.0f, -3.0f});
            pic->expand = true;
            pic->stretch = TextureRect::Stretch::KEEP_ASPECT_CENTERED;
            pic->mouse_filter = MouseFilter::IGNORE;
            pic->texture = std::move(tex);
            b->add_child(std::move(pic));
        } else {
            // A file that is no photo shows as a red tile, so the rest can still be paged.
            b->set_name("Broken" + std::to_string(i));
            StyleBoxFlat bs = s;
            bs.bg_color = BROKEN_BG;
            b->style_normal = b->style_hover = b->style_pressed = b->style_focus = bs;
            auto mark = broken_label(11);
            mark->text = "Broken";
            b->add_child(std::move(mark));
        }
        b->pressed.connect([this, i]() {
            if (on_pick) on_pick(i);
        });
        _thumbs->add_child(std::move(b));
    }
}

// A failed load is stored too, as a null texture, so a broken file is tried once and not on every
// page turn. The thumbnail is kept at up to twice the tile's size, and the full image is dropped
// on return.
std::shared_ptr<Texture> GalleryScreen::thumb_for(const std::string& path) {
    auto it = _thumb_cache.find(path);
    if (it != _thumb_cache.end()) return it->second;
    Image img = load_photo(path);
    std::shared_ptr<Texture> tex;
    if (!img.empty()) tex = std::make_shared<Texture>(shrink(img, THUMB_W * 2, THUMB_H * 2), false);
    _thumb_cache[path] = tex;
    return tex;
}

// The size is checked before reading, so a huge file is not pulled into memory. Missing, empty,
// oversized and unreadable files all give an empty image, which callers test with empty().
Image GalleryScreen::load_photo(const std::string& path) {
    const long long size = Files::size(path);
    if (size <= 0 || size > MAX_PHOTO_BYTES || Files::is_dir(path)) return {};
    std::string bytes;
    if (!Files::read(path, bytes)) return {};
    return Image::decode(bytes, Files::basename(path));
}

// Averages blocks of source pixels and does not enlarge, as k is at most 1. A 400 by 300 image
// with limits of 100 by 100 gets k = 0.25 and becomes 100 by 75, each pixel the mean of a 4 by 4
// block. A very thin image keeps at least one pixel each way.
Image GalleryScreen::shrink(const Image& img, int max_w, int max_h) {
    if (img.empty() || max_w <= 0 || max_h <= 0) return {};
    const float k = std::min({1.0f, float(max_w) / float(img.width), float(max_h) / float(img.height)});
    const int w = std::max(1, int(float(img.width) * k)), h = std::max(1, int(float(img.height) * k));
    Image out;
    out.create(w, h);
    for (int y = 0; y < h; ++y) {
        // Each block ends where the next begins, so no row is skipped or counted twice: 10 rows
        // into 4 split at 0, 2, 5, 7 and 10. At least one row is taken, which keeps n above zero.
        const int y0 = y * img.height / h, y1 = std::max(y0 + 1, (y + 1) * img.height / h);
        for (int x = 0; x < w; ++x) {
            const int x0 = x * img.width / w, x1 = std::max(x0 + 1, (x + 1) * img.width / w);
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    // Pixels are four bytes each, row after row without padding. The index is
                    // widened before the multiplication so that large images do not overflow an
                    // int.
                    const uint8_t* p = &img.pixels[(size_t(sy) * img.width + sx) * 4];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[c];
                }
            const unsigned n = unsigned((y1 - y0) * (x1 - x0));
            out.set_pixel(x, y, glm::u8vec4(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n));
        }
    }
    return out;
}

} // namespace hv
