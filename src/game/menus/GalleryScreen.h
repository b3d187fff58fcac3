#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/ui/UiLayer.h"

namespace hv {

class Button;
class Control;
class HBoxContainer;
class Label;
class Texture;
class TextureRect;

// The photo gallery: a panel over the dimmed title with the picture, a strip of
// thumbnails around it, Previous / caption / Next, and Open and Delete for the
// photo on show. It only draws: the world lists the photos and says which one
// shows, and hears the buttons through the callbacks.
class GalleryScreen : public UiLayer {
public:
    static constexpr int THUMBS = 7;
    static constexpr int THUMB_W = 112;
    static constexpr int THUMB_H = 63;
    // Files larger than this are not read as photos (a photo of 4K is far smaller).
    static constexpr long long MAX_PHOTO_BYTES = 64ll << 20;

    GalleryScreen();

    std::function<void()> on_back, on_prev, on_next, on_delete, on_open;
    std::function<void(int)> on_pick;

    TextureRect* picture() const { return _picture; }
    Label* caption() const { return _caption; }
    Label* broken_mark() const { return _broken; }
    Button* delete_button() const { return _delete; }
    Button* open_button() const { return _open; }
    HBoxContainer* thumbs() const { return _thumbs; }

    // Shows a picture, or (null) the broken-picture mark; `has_photo` false: nothing.
    void show_picture(std::shared_ptr<Texture> tex, bool has_photo);
    // The strip: the thumbnails of `paths` around `current`, at most THUMBS of them.
    void set_thumbs(const std::vector<std::string>& paths, int current);
    // The small picture of a photo, read once per path; null when the file is not a photo.
    std::shared_ptr<Texture> thumb_for(const std::string& path);
    void forget(const std::string& path) { _thumb_cache.erase(path); }

    // A photo file read and decoded; an empty image when it is missing, too big or broken.
    static Image load_photo(const std::string& path);
    // A copy no larger than max_w x max_h, proportions kept (each pixel the mean of its box).
    static Image shrink(const Image& img, int max_w, int max_h);

private:
    TextureRect* _picture = nullptr;
    Label* _broken = nullptr;
    Label* _caption = nullptr;
    Button* _delete = nullptr;
    Button* _open = nullptr;
    HBoxContainer* _thumbs = nullptr;
    std::map<std::string, std::shared_ptr<Texture>> _thumb_cache;
};

} // namespace hv
