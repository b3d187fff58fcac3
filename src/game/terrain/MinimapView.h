#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/Control.h"

namespace hv {

class Texture;

// The 2D map: the corner map of the HUD (the whole world squeezed into a small
// panel) and, in detail mode, the zoomable map of the big map. It only draws;
// whoever holds it takes the pointer and moves it with zoom_at, pan and look_at_world.
class MinimapView : public Control {
public:
    static constexpr float ZOOM_MIN = 1.0f;
    static constexpr float ZOOM_MAX = 14.0f;

    // What the map draws of a place.
    struct Place {
        std::string name;
        std::string kind; // "city", "town", "village", ...
        glm::vec3 pos{0.0f};
        float off_m = 0.0f;
        bool board = false; // a named stop
        std::string shown;  // the label drawn (the name in the player's script); the name when empty
        const std::string& label() const { return shown.empty() ? name : shown; }
    };
    // Another rider of the online room.
    struct Friend {
        int id = 0;
        std::string name;
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
        glm::vec4 col{1.0f};
        int num = 1;
        bool talking = false;
        float dist = 0.0f;
    };
    struct LabelCandidate {
        std::string name;
        glm::vec2 dot{0.0f};
        int priority = 2;
    };
    struct PlacedLabel {
        std::string name;
        glm::vec2 start{0.0f}; // baseline start of the text
        glm::vec4 box{0.0f};   // x, y, w, h
    };

    explicit MinimapView(std::string name = "Minimap");

    std::shared_ptr<Texture> base_tex;
    std::vector<glm::vec3> road_points, mall_points;
    std::vector<glm::vec3> vp_positions;
    std::vector<Place> places;
    glm::vec3 player_pos{0.0f};
    glm::vec3 player_fwd{0.0f, 0.0f, -1.0f};
    bool has_player = false;
    std::vector<glm::vec3> targets;
    std::vector<Friend> friends;
    bool detail = false;

    float zoom() const { return _zoom; }
    glm::vec2 centre() const { return _centre; }

    static glm::vec2 map_uv(const glm::vec3& world_pos);
    // The whole map's size in view units at zoom 1.
    glm::vec2 map_size() const;
    glm::vec2 uv_to_view(glm::vec2 uv) const;
    glm::vec2 view_to_uv(glm::vec2 p) const;
    glm::vec2 _to_map(const glm::vec3& world_pos) const { return uv_to_view(map_uv(world_pos)); }
    // Zooms about the view point `at`, keeping the map point under it in place.
    void zoom_at(float z, glm::vec2 at);
    // Moves the map with the pointer by `by` view units.
    void pan(glm::vec2 by);
    void look_at_world(const glm::vec3& world_pos);
    void _keep_in();
    // The UI draws every frame from the fields, so a redraw needs nothing more;
    // writers call it where a retained drawing would need it.
    void queue_redraw() {}

    // Label placement against the labels already placed, lowest priority number first.
    static std::vector<PlacedLabel> place_labels(std::vector<LabelCandidate> cands, float view_w, float fs,
                                                 const std::function<float(const std::string&)>& measure);
    // The stops that get a label in the current mode.
    std::vector<LabelCandidate> label_candidates() const;
    // Where a friend's mark is drawn, and whether it is pinned to the edge.
    glm::vec2 friend_mark(const Friend& f, bool* off_map = nullptr) const;

    void draw(UiPainter& p) override;

private:
    glm::vec2 view_size() const;
    float _zoom = 1.0f;
    glm::vec2 _centre{0.5f, 0.5f};
};

} // namespace hv
