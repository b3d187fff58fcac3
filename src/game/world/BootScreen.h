#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/UiLayer.h"

namespace hv {

class Canvas2D;
class Texture;
class UiPainter;

// The loading screen over the world while it builds itself: the brand mark over a
// night sky with two ridges, the bar drawn as a road with the little car riding
// its front end, the percentage, the stage under way and one tip. It runs on its
// own while the world is switched off, never moves backwards, and once told to
// finish it fills up, fades out and frees itself. While it is opaque the 3D
// picture behind it is not drawn at all; it comes back once the screen is told
// to finish, a few frames before the fade shows it.
class BootScreen : public UiLayer {
public:
    static constexpr int LAYER = 120;
    static constexpr float WEB_SHARE = 0.6f;
    static constexpr int KEY_TIPS = 4;
    static constexpr int TIP_COUNT = 8;
    static const std::array<const char*, TIP_COUNT> TIPS;
    static constexpr int STAR_COUNT = 70;
    static constexpr uint64_t STAR_SEED = 1943;
    static const glm::vec4 NAVY, DEEP, GOLD, CREAM;
    static constexpr const char* MARK_PATH = "assets/brand/mark.png";
    static constexpr const char* CAR_PATH = "assets/brand/car.png";

    // `unix_time` picks the tip; on a touch screen the tips that name keys are left out.
    explicit BootScreen(int64_t unix_time = 0, bool touch_screen = false);

    // Share of the bar counted before the game started (the page's download on the web).
    float base = 0.0f;
    float target = 0.0f;
    float shown = 0.0f;
    std::string label;
    std::string tip;
    double time = 0.0;
    float fade = 1.0f;
    bool closing = false;
    std::vector<glm::vec3> stars;
    // The text before the one that completed the bar.
    std::string _before_done;

    void set_progress(float fraction, const std::string& text);
    // The line under the bar: "Ready" only once the bar shows 100 %; while it is
    // still catching up, the last stage's text stays.
    std::string shown_label() const;
    int percent_of(float fraction) const;
    void finish();
    static std::string page_js();

    static int choose_tip(int64_t unix_time, bool touch_screen);
    // The tip the hosting page asks for: its index when the answer is exactly one of
    // the tips, else -1.
    static int page_tip(const std::string& answer);

    void process(double dt) override;
    void exit_tree() override;
    // Whether the screen has switched the 3D picture off behind itself.
    bool covering() const { return _covering; }

private:
    void paint(UiPainter& p, glm::vec2 size_units);
    // Switches the running renderer's 3D picture off while the screen hides it
    // all, and back on (only if it was this screen that switched it off).
    void _cover(bool on);
    bool _covering = false;

    Canvas2D* _canvas = nullptr;
    std::shared_ptr<Texture> _mark, _car;
};

} // namespace hv
