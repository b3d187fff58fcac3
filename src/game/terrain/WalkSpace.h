#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace hv {

class TerrainData;

// The built ground a person on foot walks on where the terrain does not serve:
// floors, stairs and ramps, walls and railings, posts and seats. Places register
// in their own frames (a turn about the up axis and a translation, given as a
// transform); everything is kept in world coordinates. There is no spatial index:
// a world holds a few hundred pieces, and every query scans them in order.
class WalkSpace {
public:
    static constexpr float STEP_UP = 0.5f;
    static constexpr float BODY = 0.28f;

    // Low x, low z, width along x, depth along z, in a site's local x-z plane.
    struct Rect {
        float x = 0.0f, z = 0.0f, w = 0.0f, d = 0.0f;
    };
    // A break in one side of a walled rectangle: side 0 low z, 1 high z (both run
    // along x), 2 low x, 3 high x (both run along z); from and to along that side.
    struct Gap {
        int side = 0;
        float from = 0.0f, to = 0.0f;
    };
    struct Area {
        glm::mat4 inv{1.0f}; // world to site-local
        Rect rect;
        float y0 = 0.0f; // world height at the low-z edge
        float y1 = 0.0f; // at the high-z edge
        int steps = 0;
    };
    struct Seat {
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
        std::string kind = "bench";
    };
    using Wall = std::pair<glm::vec2, glm::vec2>; // world (x, z) ends

    const TerrainData* terrain = nullptr;
    std::vector<Area> areas;
    std::vector<Wall> walls;
    std::vector<glm::vec3> posts; // (x, z, radius)
    std::vector<Seat> seats;

    void add_floor(const glm::mat4& xf, const Rect& rect, float y_local);
    void add_stairs(const glm::mat4& xf, const Rect& rect, float y_low_z, float y_high_z, int steps);
    void add_wall(const glm::mat4& xf, glm::vec2 a, glm::vec2 b);
    void add_wall_rect(const glm::mat4& xf, const Rect& rect, const std::vector<Gap>& gaps = {});
    void add_post(const glm::mat4& xf, glm::vec2 at, float radius);
    void add_seat(const glm::mat4& xf, const glm::vec3& at, float yaw_local, const std::string& kind = "bench");

    float height(float x, float z, std::optional<float> near_y = std::nullopt, bool stepped = false) const;
    bool on_built(float x, float z) const;
    glm::vec3 resolve(const glm::vec3& from, const glm::vec3& to) const;
    bool blocked(const glm::vec3& from, const glm::vec3& to) const;
    // The stored seat in reach, or null.
    const Seat* seat_near(const glm::vec3& p, float reach = 1.6f) const;

    static float _seg_dist(glm::vec2 p, glm::vec2 a, glm::vec2 b);
    static glm::vec2 _closest(glm::vec2 p, glm::vec2 a, glm::vec2 b);
    static bool _cross(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d);

private:
    static bool _area_height(const Area& ar, float x, float z, bool stepped, float& out);
    bool _crosses_any(glm::vec2 a, glm::vec2 b) const;
    bool _drop(const glm::vec3& from, glm::vec2 e) const;
};

} // namespace hv
