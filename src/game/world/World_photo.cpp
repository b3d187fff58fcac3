// Photo mode and the gallery. Photo mode stops the drive, hides the HUD and hands
// the camera to a slow orbit about an anchor (a viewpoint's camera spot, or above
// the player), which the driving keys can slide about; F saves the 3D view at the
// window's full size as photos/photo_<n>.png in the per-user folder. The gallery,
// opened from the title, pages through those photos, opens and deletes them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>

#include "engine/core/Files.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/core/UserDir.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextureRect.h"
#include "engine/ui/UiLayer.h"
#include "game/menus/GalleryScreen.h"
#include "game/menus/PhotoModeScreen.h"
#include "game/menus/TitleScreen.h"
#include "game/vehicles/ChaseCam.h"
#include "game/core/Lang.h"
#include "game/world/World.h"

namespace hv {

namespace {

// Runs photo mode and the gallery over one folder of numbered PNG files. Entering photo mode
// records the state, camera target and vehicle activity, and leaving it puts them back, so the two
// must stay paired. A shot is asynchronous: the renderer is asked for a picture, and the callback
// restores the render scale, names the file, writes it and reports the result. The gallery keeps a
// sorted list of paths and an index, and its actions change these before redrawing through one
// common method.
constexpr const char* NO_PHOTOS = "No photos yet. While driving press P for photo mode, then F to take one.";
constexpr const char* NOT_SAVED = "Photo not saved: the photos folder cannot be written";

std::string photo_rel(const std::string& name) { return std::string(World::PHOTO_DIR) + "/" + name; }

// Oldest first: photos by their number, anything else after them by name.
bool photo_order(const std::string& a, const std::string& b) {
    // Comparing numbers puts photo_9.png before photo_10.png, which plain text order would
    // reverse. Names that are not photos give -1 and go last, and equal numbers, such as 7 and
    // 007, are settled by the path.
    const long long na = World::_photo_number(Files::basename(a)), nb = World::_photo_number(Files::basename(b));
    if ((na < 0) != (nb < 0)) return na >= 0;
    if (na != nb) return na < nb;
    return a < b;
}

} // namespace

// --- photo mode ------------------------------------------------------------------

void World::enter_photo(const glm::vec3& anchor, const glm::vec3& look_at, float dist) {
    if (state == State::TITLE || state == State::INTRO || state == State::PHOTO || !cam) return;
    // What exit_photo needs is saved before the state and the vehicle's active flag are
    // overwritten below. Photo mode cannot be entered from itself, or the saved state would become
    // PHOTO and there would be no way back.
    _photo_from = state;
    _photo_node = cam->node_target;
    _photo_node_dist = cam->distance;
    _photo_free_look = cam->free_look;
    _photo_vehicle_was_active = active_vehicle && active_vehicle->active;
    _photo_start = anchor;
    state = State::PHOTO;
    play_click();
    if (active_vehicle) active_vehicle->active = false;
    if (hud) hud->set_visible(false);
    if (prompt_label) prompt_label->hide();
    if (photo_hint) photo_hint->hide();
    // Made on first use, then only hidden and shown again. The signal clears the pointer if the
    // tree drops the layer.
    if (!photo_layer) {
        photo_layer = static_cast<PhotoModeScreen*>(add_child(std::make_unique<PhotoModeScreen>()));
        photo_layer->tree_exiting.connect([this]() { photo_layer = nullptr; }, life());
    }
    photo_layer->set_visible(true);
    cam->set_photo(anchor, look_at, dist);
}

void World::exit_photo() {
    if (state != State::PHOTO) return;
    state = _photo_from;
    if (photo_layer) photo_layer->set_visible(false);
    if (hud) hud->set_visible(true);
    if (photo_hint) photo_hint->hide();
    // A vehicle that was idle, as when the player was walking, stays idle.
    if (active_vehicle && (_photo_from == State::DRIVING || _photo_vehicle_was_active)) active_vehicle->active = true;
    if (!cam) return;
    // Back to what the camera followed, in the view it had (chase, driver or bonnet).
    if (_photo_from != State::DRIVING && _photo_node)
        cam->set_follow_node(_photo_node, _photo_node_dist, _photo_free_look);
    else if (active_vehicle)
        cam->set_follow(active_vehicle);
}

void World::_photo_key() {
    if (state == State::PHOTO) {
        exit_photo();
        return;
    }
    if (!cam) return;
    // Above the vehicle while driving, looking 40 m ahead along it; on foot or afloat
    // above the walker or the boat, looking the way the camera faces.
    if (state == State::DRIVING && active_vehicle) {
        const glm::vec3 p = glm::vec3(active_vehicle->step_transform()[3]);
        glm::vec3 f = active_vehicle->forward_vec();
        f = glm::length(f) > 1e-6f ? glm::normalize(f) : glm::vec3(0.0f, 0.0f, -1.0f);
        enter_photo(p + glm::vec3(0.0f, 1.6f, 0.0f), p + f * 40.0f, 9.0f);
    } else if ((state == State::ONFOOT || state == State::BOAT) && cam->node_target) {
        const glm::vec3 p = cam->node_target->global_position();
        const float a = cam->ground_yaw();
        // Yaw 0 faces -Z, and a quarter turn, a = π/2, gives (-1, 0, 0).
        const glm::vec3 f(-std::sin(a), 0.0f, -std::cos(a));
        enter_photo(p + glm::vec3(0.0f, 1.6f, 0.0f), p + f * 40.0f, 7.0f);
    }
}

long long World::_photo_number(const std::string& file_name) {
    const std::string head = "photo_", tail = ".png";
    // The size must exceed head and tail together, so "photo_.png", exactly 10 characters with no
    // digits, is refused. This also keeps the length taken for the digits below from going
    // negative.
    if (file_name.size() <= head.size() + tail.size() || file_name.compare(0, head.size(), head) != 0 ||
        file_name.compare(file_name.size() - tail.size(), tail.size(), tail) != 0)
        return -1;
    const std::string digits = file_name.substr(head.size(), file_name.size() - head.size() - tail.size());
    // Fifteen digits stay far below the limit of a long long, so neither the loop nor the +1 in
    // _next_photo_name can overflow.
    if (digits.size() > 15) return -1;
    long long n = 0;
    for (char c : digits) {
        // isdigit is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes.
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string World::_next_photo_name() const {
    // Starts from the clock, at least 1, then goes past the highest number in the folder: with the
    // clock at 100 and photo_250.png present, the result is 251. A clock set back therefore still
    // gives the newest photo the highest number.
    long long n = photo_clock ? photo_clock() : static_cast<long long>(std::time(nullptr));
    n = std::max(n, 1ll);
    for (const std::string& f : UserDir::list(PHOTO_DIR))
        n = std::max(n, _photo_number(f) + 1);
    // A last check that the name is free, so an existing photo is not overwritten.
    while (UserDir::exists(photo_rel(strf("photo_%lld.png", n))))
        ++n;
    return strf("photo_%lld.png", n);
}

void World::take_photo() {
    if (state != State::PHOTO) return;
    auto done = [this](const Image& img) {
        // The path without a renderer calls this without having raised the counter, hence the test
        // before lowering it.
        if (_photo_shots_pending > 0) --_photo_shots_pending;
        Renderer* r = Renderer::current();
        // The scale goes back only after the last outstanding shot. Restored earlier, it would let
        // a second shot still waiting be drawn at the reduced size.
        if (r && _photo_shots_pending == 0 && _photo_scale_before > 0.0f) {
            r->main_view().render_scale = _photo_scale_before;
            _photo_scale_before = -1.0f;
        }
        // The name is chosen as the picture is written, so two shots a frame apart
        // still get two names.
        std::string rel;
        // An empty picture, a failed encoding, a missing folder and a failed write all leave rel
        // empty and end in the same failure branch.
        const std::string png = img.empty() ? std::string() : img.encode_png();
        if (!png.empty() && UserDir::ensure(PHOTO_DIR)) {
            const std::string name = _next_photo_name();
            // photo_write, when set, takes the place of the normal write.
            const auto write = photo_write ? photo_write : [](const std::string& p, const std::string& d) {
                return UserDir::write(p, d);
            };
            if (write(photo_rel(name), png)) rel = photo_rel(name);
        }
        play_shutter();
        if (!rel.empty()) {
            Log::info("photo: saved " + rel);
            toast("Photo saved");
            if (photo_layer) photo_layer->show_message(Lang::t("Photo saved") + "   " + Files::basename(rel));
        } else {
            // Nothing was written and every earlier photo stays as it was.
            Log::error("photo: could not save the photo");
            toast(NOT_SAVED);
            if (photo_layer) photo_layer->show_message(Lang::t(NOT_SAVED), true);
        }
        // Called for failures too, with an empty path.
        if (photo_taken) photo_taken(rel);
    };
    Renderer* r = Renderer::current();
    if (!r) {
        done(Image());
        return;
    }
    // A view drawn below full size is drawn at full size for the photo's frame.
    RenderView& v = r->main_view();
    if (v.render_scale < 1.0f) {
        // Only the first of several overlapping shots records the scale. At 0.75, the first stores
        // 0.75 and sets 1.0; a second finds 1.0 and leaves the stored value alone. Negative means
        // nothing is stored.
        if (_photo_scale_before < 0.0f) _photo_scale_before = v.render_scale;
        v.render_scale = 1.0f;
    }
    ++_photo_shots_pending;
    // The picture arrives later, when this world may be gone. The callback holds a weak reference
    // and does nothing once it has expired, because done uses this.
    std::weak_ptr<void> alive = life();
    r->request_screenshot([alive, done](const Image& img) {
        if (!alive.expired()) done(img);
    });
}

void World::capture_to(const std::string& path, std::function<void(bool)> done) {
    Renderer* r = Renderer::current();
    if (!r) {
        if (done) done(false);
        return;
    }
    // Captures only the path and the callback, not the world, so it needs no lifetime check. The
    // outcome is reported through done, with false when the picture is empty or cannot be saved.
    r->request_screenshot([path, done](const Image& img) {
        const bool ok = !img.empty() && img.save_png(path);
        if (done) done(ok);
    });
}

void World::_photo_frame(float dt) {
    if (state != State::PHOTO || !cam || cam->mode != ChaseCam::Mode::PHOTO || !tree()) return;
    const Input& in = tree()->input();
    const float ahead = in.get_axis("brake", "accelerate");
    const float side = in.get_axis("steer_left", "steer_right");
    if (ahead == 0.0f && side == 0.0f) return;
    // Along the ground, as the camera faces: from the camera toward what it looks at.
    glm::vec3 f = cam->photo_look - cam->global_position();
    f.y = 0.0f;
    // Looking straight down leaves no horizontal direction, so -Z is used instead of dividing by
    // zero.
    f = glm::length(f) > 1e-4f ? glm::normalize(f) : glm::vec3(0.0f, 0.0f, -1.0f);
    // The right-hand side of f: for f = (0, 0, -1) this is (1, 0, 0).
    const glm::vec3 r(-f.z, 0.0f, f.x);
    const float speed = PHOTO_MOVE_SPEED * (in.is_action_pressed("turbo") ? 3.0f : 1.0f);
    glm::vec3 step = (f * ahead + r * side) * speed * dt;
    glm::vec3 to = cam->photo_anchor + step;
    // It stays near where photo mode began, and above the ground.
    glm::vec2 off(to.x - _photo_start.x, to.z - _photo_start.z);
    // Limits the anchor to a circle on the ground around the starting point. A step beyond it is
    // pulled back to the rim, so pushing outward at an angle slides along the edge. The vector's y
    // holds world z.
    if (glm::length(off) > PHOTO_MOVE_REACH) {
        off = glm::normalize(off) * PHOTO_MOVE_REACH;
        to.x = _photo_start.x + off.x;
        to.z = _photo_start.z + off.y;
    }
    const float ground = terrain.height_at(to.x, to.z);
    // This only lifts. After a rise in the ground the anchor keeps its new height and does not
    // sink again on the far side.
    if (std::isfinite(ground)) to.y = std::max(to.y, ground + 0.8f);
    // The step is worked out again after both limits, and anchor and look point move by the same
    // amount, so the direction of view is kept.
    step = to - cam->photo_anchor;
    cam->photo_anchor += step;
    cam->photo_look += step;
}

// --- the gallery -----------------------------------------------------------------

void World::_build_gallery() {
    if (gallery_screen) return;
    gallery_screen = static_cast<GalleryScreen*>(add_child(std::make_unique<GalleryScreen>()));
    // The same object as gallery_screen under a second pointer. The picture and caption come from
    // the screen as well, which is why the exit handler clears all four.
    gallery_layer = gallery_screen;
    gallery_image = gallery_screen->picture();
    gallery_name_label = gallery_screen->caption();
    gallery_screen->tree_exiting.connect(
        [this]() {
            gallery_screen = nullptr;
            gallery_layer = nullptr;
            gallery_image = nullptr;
            gallery_name_label = nullptr;
        },
        life());
    gallery_screen->on_back = [this]() { close_gallery(); };
    gallery_screen->on_prev = [this]() { _gallery_step(-1); };
    gallery_screen->on_next = [this]() { _gallery_step(1); };
    gallery_screen->on_pick = [this](int i) { _gallery_pick(i); };
    gallery_screen->on_delete = [this]() { _gallery_delete(); };
    gallery_screen->on_open = [this]() { _gallery_open(); };
}

void World::open_gallery() {
    if (!gallery_screen) _build_gallery();
    play_click();
    // The list is read afresh on each opening, so photos taken since the last visit appear.
    gallery_files.clear();
    const std::string dir = UserDir::path(PHOTO_DIR);
    if (!dir.empty() && Files::is_dir(dir)) {
        for (const std::string& name : Files::list(dir)) {
            const std::string full = Files::join(dir, name);
            // The ending is matched in lower case only, and a directory with such a name is left
            // out.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 && !Files::is_dir(full))
                gallery_files.push_back(full);
        }
    }
    std::sort(gallery_files.begin(), gallery_files.end(), photo_order);
    gallery_idx = 0;
    _gallery_show();
    if (title_layer) title_layer->set_visible(false);
    gallery_screen->set_visible(true);
}

void World::close_gallery() {
    if (!gallery_screen || !gallery_screen->visible()) return;
    play_click();
    gallery_screen->set_visible(false);
    if (state == State::TITLE && title_layer) title_layer->set_visible(true);
}

void World::_gallery_step(int step) {
    if (gallery_files.empty()) return;
    const int n = static_cast<int>(gallery_files.size());
    // The remainder in C++ keeps the sign, so n is added before the second one. With 5 photos,
    // stepping back from 0 gives -1, then 4, the last photo.
    gallery_idx = ((gallery_idx + step) % n + n) % n;
    play_click();
    _gallery_show();
}

void World::_gallery_pick(int i) {
    // Picking the photo already shown stops here, which avoids loading it from disk again.
    if (i < 0 || i >= static_cast<int>(gallery_files.size()) || i == gallery_idx) return;
    gallery_idx = i;
    play_click();
    _gallery_show();
}

void World::_gallery_show() {
    if (!gallery_screen) return;
    if (gallery_files.empty()) {
        gallery_idx = 0;
        gallery_screen->show_picture(nullptr, false);
        gallery_screen->set_thumbs({}, 0);
        gallery_name_label->text = Lang::t(NO_PHOTOS);
        return;
    }
    gallery_idx = std::clamp(gallery_idx, 0, static_cast<int>(gallery_files.size()) - 1);
    const std::string& path = gallery_files[size_t(gallery_idx)];
    const std::string name = Files::basename(path);
    // The thumbnails are set before the picture is loaded, so the player can still move on from a
    // photo that fails to load.
    gallery_screen->set_thumbs(gallery_files, gallery_idx);
    Image img = GalleryScreen::load_photo(path);
    if (img.empty()) {
        // The broken mark, not the photo shown before, so the picture never belies its caption.
        gallery_screen->show_picture(nullptr, true);
        gallery_name_label->text = Lang::t("Could not load ") + name;
        return;
    }
    gallery_screen->show_picture(std::make_shared<Texture>(std::move(img), false), true);
    gallery_name_label->text =
        strf("%s   (%d / %d)", name.c_str(), gallery_idx + 1, static_cast<int>(gallery_files.size()));
}

void World::_gallery_delete() {
    if (!gallery_screen || gallery_files.empty()) return;
    // A copy, because erasing from the list below moves or destroys the string a reference would
    // point at.
    const std::string path = gallery_files[size_t(gallery_idx)];
    const std::string name = Files::basename(path);
    // Only a file the gallery listed from the photos folder, by its own name there.
    if (!UserDir::remove(photo_rel(name)) && Files::exists(path)) {
        // Reached only if the file is still there. One that had already vanished from disk counts
        // as deleted, and its entry is dropped below.
        gallery_name_label->text = Lang::t("Could not delete ") + name;
        return;
    }
    play_click();
    Log::info("photo: deleted " + name);
    gallery_screen->forget(path);
    gallery_files.erase(gallery_files.begin() + gallery_idx);
    // Deleting the last of 3 photos at index 2 moves to index 1. Deleting the only photo gives -1,
    // which _gallery_show sets back to 0 for an empty list.
    if (gallery_idx >= static_cast<int>(gallery_files.size())) gallery_idx = static_cast<int>(gallery_files.size()) - 1;
    _gallery_show();
}

void World::_gallery_open() {
    if (!gallery_screen || gallery_files.empty()) return;
    const std::string& path = gallery_files[size_t(gallery_idx)];
    play_click();
    Platform* p = Platform::current();
    // The caption changes only when no viewer opened; otherwise the photo's name and position stay
    // on screen.
    if (p && p->open_file(path)) return;
    // Where no viewer can be opened, the photo's place goes on the clipboard to share.
    if (p) p->set_clipboard(path);
    gallery_name_label->text = Lang::t("Copied where the photo is kept: ") + path;
}

} // namespace hv
