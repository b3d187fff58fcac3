/*
 * Draws the 2D map by turning world positions into fractions of the map and then into view units
 * through the current centre and zoom. The base picture, roads, marks and labels go through the
 * same transform, so they stay aligned while the map moves. Changes of the view end in _keep_in,
 * which restores the limits of centre and zoom. Drawing runs from back to front, ending with the
 * player, and takes its content from the public fields the holder fills in.
 */
#include "game/terrain/MinimapView.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/TextShaper.h"
#include "engine/ui/UiPainter.h"
#include "game/terrain/TerrainData.h"

namespace hv {

namespace {

// A NaN or infinity that got into the centre would spoil each later transform, so the view changes
// are filtered with this first.
bool finite2(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Boxes are x, y, width, height. The comparisons are strict, so boxes that merely share an edge do
// not overlap.
bool overlaps(const glm::vec4& a, const glm::vec4& b) {
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

// The last point stops one step short of the first, so the outline has to be drawn as a closed
// line.
std::vector<glm::vec2> ring(glm::vec2 c, float r, int segments) {
    std::vector<glm::vec2> pts;
    pts.reserve(segments);
    for (int i = 0; i < segments; ++i) {
        const float a = 6.2831853f * i / segments;
        pts.push_back(c + r * glm::vec2(std::cos(a), std::sin(a)));
    }
    return pts;
}

} // namespace

MinimapView::MinimapView(std::string name) : Control(std::move(name)) { mouse_filter = MouseFilter::IGNORE; }

// Gives 0 to 1 for points inside the world, with the world's origin at the map's top left corner.
// Nothing is clamped, so points beyond the world give values outside that range.
glm::vec2 MinimapView::map_uv(const glm::vec3& p) { return {p.x / TerrainData::WORLD_W, p.z / TerrainData::WORLD_D}; }

// A view that has not been laid out yet counts as one unit square, so the
// transforms never divide by zero.
glm::vec2 MinimapView::view_size() const {
    const glm::vec2 s = size();
    return {std::isfinite(s.x) && s.x >= 1.0f ? s.x : 1.0f, std::isfinite(s.y) && s.y >= 1.0f ? s.y : 1.0f};
}

glm::vec2 MinimapView::map_size() const {
    const glm::vec2 v = view_size();
    // The corner map is stretched to its panel, while the detail map keeps the world's proportions
    // and takes the largest size that fits. If the world were twice as wide as deep, a 400 by 400
    // view would hold a 400 by 200 map.
    if (!detail) return v;
    const float h = std::min(v.y, v.x * TerrainData::WORLD_D / TerrainData::WORLD_W);
    return {h * TerrainData::WORLD_W / TerrainData::WORLD_D, h};
}

// The centre lands in the middle of the view. With a view and map 400 wide, zoom 2 and centre 0.5,
// u = 0.75 gives 0.25 * 2 * 400 + 200 = 400, the right edge.
glm::vec2 MinimapView::uv_to_view(glm::vec2 uv) const {
    return (uv - _centre) * _zoom * map_size() + view_size() * 0.5f;
}

glm::vec2 MinimapView::view_to_uv(glm::vec2 p) const {
    return _centre + (p - view_size() * 0.5f) / (_zoom * map_size());
}

void MinimapView::zoom_at(float z, glm::vec2 at) {
    if (!std::isfinite(z) || !finite2(at)) return;
    // The map point must be read before the zoom changes. From zoom 1 to 2 on a 400 wide map
    // centred at 0.5, x = 300 lies over 0.75, so the new centre is 0.75 - 100 / 800 = 0.625, which
    // puts 0.75 back at 300. Near the map's border the clamp in _keep_in can still shift the
    // point.
    const glm::vec2 uv = view_to_uv(at);
    _zoom = std::clamp(z, ZOOM_MIN, ZOOM_MAX);
    _centre = uv - (at - view_size() * 0.5f) / (_zoom * map_size());
    _keep_in();
}

void MinimapView::pan(glm::vec2 by) {
    if (!finite2(by)) return;
    // Dividing by the zoomed map size makes the map follow the pointer one to one at any zoom. The
    // sign is negative because dragging to the right reveals what lies to the left.
    _centre -= by / (_zoom * map_size());
    _keep_in();
}

void MinimapView::look_at_world(const glm::vec3& p) {
    const glm::vec2 uv = map_uv(p);
    if (!finite2(uv)) return;
    _centre = uv;
    _keep_in();
}

void MinimapView::_keep_in() {
    // Non-finite values are replaced before the clamps, because a clamp lets NaN through. The
    // limit applies to the centre and not to the map's edges, so up to half of the view may show
    // nothing of the map.
    if (!finite2(_centre)) _centre = glm::vec2(0.5f);
    if (!std::isfinite(_zoom)) _zoom = ZOOM_MIN;
    _centre = glm::clamp(_centre, glm::vec2(0.0f), glm::vec2(1.0f));
    _zoom = std::clamp(_zoom, ZOOM_MIN, ZOOM_MAX);
    queue_redraw();
}

std::vector<MinimapView::LabelCandidate> MinimapView::label_candidates() const {
    std::vector<LabelCandidate> out;
    for (const Place& pl : places) {
        if (!pl.board) continue;
        // Compares the raw name and not the shown label, so the destination is still recognised
        // when its label is in another script.
        const bool dest = pl.name == "Nainital";
        const bool town = pl.kind == "city" || pl.kind == "town";
        // The destination, cities, towns and villages within 150 of the road get a label in both
        // modes. The remaining stops join once the detail map is zoomed to 2 or more.
        const bool labelled = dest || town || (pl.kind == "village" && pl.off_m <= 150.0f) || (detail && _zoom >= 2.0f);
        if (labelled) out.push_back({pl.label(), _to_map(pl.pos), dest ? 0 : (town ? 1 : 2)});
    }
    return out;
}

// Greedy placement: each label goes right of its dot, or else left of it, and is dropped if
// neither fits. An accepted label is not moved again, so the sort decides who wins a crowded spot.
std::vector<MinimapView::PlacedLabel>
MinimapView::place_labels(std::vector<LabelCandidate> cands, float view_w, float fs,
                          const std::function<float(const std::string&)>& measure) {
    // The stable sort keeps labels of equal priority in their given order, so the same input gives
    // the same choice on each frame.
    std::stable_sort(cands.begin(), cands.end(),
                     [](const LabelCandidate& a, const LabelCandidate& b) { return a.priority < b.priority; });
    std::vector<PlacedLabel> placed;
    // The box reaches one font size above the baseline and leaves a unit at each side: x = 20,
    // width 30, baseline 50 and size 9 give (19, 41, 32, 11).
    auto box_at = [fs](float x, float w, float baseline) {
        return glm::vec4(x - 1.0f, baseline - fs, w + 2.0f, fs + 2.0f);
    };
    auto clashes = [&placed](const glm::vec4& b) {
        for (const PlacedLabel& p : placed)
            if (overlaps(b, p.box)) return true;
        return false;
    };
    for (const LabelCandidate& c : cands) {
        const float w = measure ? measure(c.name) : 0.0f;
        const float baseline = c.dot.y + 3.0f;
        const float left_x = c.dot.x - w - 5.0f;
        float x = c.dot.x + 5.0f;
        // In a 200 wide view a 40 wide label at dot x = 180 would end at 225, past 198, so it
        // starts at 135 instead.
        if (x + w > view_w - 2.0f) x = left_x;
        glm::vec4 box = box_at(x, w, baseline);
        if (clashes(box)) {
            // Retries on the left. If the label was there already, the same box clashes again and
            // the label is dropped.
            x = left_x;
            box = box_at(x, w, baseline);
            if (clashes(box) || box.x < 1.0f) continue;
        }
        placed.push_back({c.name, {x, baseline}, box});
    }
    return placed;
}

glm::vec2 MinimapView::friend_mark(const Friend& f, bool* off_map) const {
    const glm::vec2 v = view_size();
    glm::vec2 m = _to_map(f.pos);
    // A mark needs 7 units to every edge, or it counts as off the map. This is settled before a
    // non-finite position is replaced by the middle of the view, so such a friend is still
    // reported as off.
    bool off = !finite2(m) || m.x < 7.0f || m.y < 7.0f || m.x > v.x - 7.0f || m.y > v.y - 7.0f;
    if (!finite2(m)) m = v * 0.5f;
    // The inner max keeps the upper bound from falling below the lower one in views under 14
    // units. In a 200 wide view a mark at 250 is pinned to 193.
    if (off) m = glm::clamp(m, glm::vec2(7.0f), glm::max(v - 7.0f, glm::vec2(7.0f)));
    if (off_map) *off_map = off;
    return m;
}

void MinimapView::draw(UiPainter& p) {
    const glm::vec2 v = size();
    // Leaves before push_clip, so that each push is matched by the pop at the end.
    if (v.x <= 0.0f || v.y <= 0.0f) return;
    const float lw = detail ? 2.0f : 1.0f;
    const float fs = detail ? 12.0f : 9.0f;
    p.push_clip({0, 0, v.x, v.y});

    if (detail) p.rect({0, 0, v.x, v.y}, {0.05f, 0.07f, 0.08f, 1.0f});
    if (base_tex) {
        const glm::vec2 o = uv_to_view({0.0f, 0.0f});
        const glm::vec2 s = map_size() * _zoom;
        p.texture_rect(base_tex, {o.x, o.y, s.x, s.y});
    }
    p.rounded_border({0, 0, v.x, v.y}, glm::vec4(0.0f), 2.0f, {0, 0, 0, 0.55f});

    // Each road is drawn twice, a wide dark line below a narrower bright one, which gives it an
    // outline.
    auto road = [&](const std::vector<glm::vec3>& pts, float w_under, glm::vec4 c_under, float w_top, glm::vec4 c_top) {
        if (pts.size() < 2) return;
        std::vector<glm::vec2> line;
        line.reserve(pts.size());
        for (const glm::vec3& q : pts)
            line.push_back(_to_map(q));
        p.polyline(line, w_under * lw, c_under);
        p.polyline(line, w_top * lw, c_top);
    };
    road(road_points, 2.5f, {0.10f, 0.10f, 0.11f, 0.9f}, 1.2f, {0.95f, 0.80f, 0.35f, 0.95f});
    road(mall_points, 2.0f, {0.10f, 0.10f, 0.11f, 0.9f}, 1.0f, {0.85f, 0.85f, 0.85f, 0.9f});

    for (const glm::vec3& vp : vp_positions) {
        const glm::vec2 c = _to_map(vp);
        p.circle(c, 4.0f, {0.05f, 0.25f, 0.22f, 0.9f});
        p.circle(c, 2.6f, {0.35f, 0.95f, 0.85f, 1.0f});
    }

    // Built once and used for both dots and texts. A stop whose label finds no room later still
    // gets the larger dot, because the dot depends on being a candidate.
    const std::vector<LabelCandidate> cands = label_candidates();
    for (const Place& pl : places) {
        if (!pl.board) continue;
        const glm::vec2 c = _to_map(pl.pos);
        if (pl.name == "Nainital") {
            p.circle(c, 5.0f, {0.75f, 0.10f, 0.08f, 1.0f});
            p.circle(c, 2.4f, {1.0f, 0.95f, 0.85f, 1.0f});
            continue;
        }
        // Exact comparison of the dots works because both come from the same transform of the same
        // position within this call.
        const bool labelled = std::any_of(cands.begin(), cands.end(),
                                          [&](const LabelCandidate& k) { return k.name == pl.label() && k.dot == c; });
        if (labelled) {
            p.circle(c, 2.6f, {0.05f, 0.05f, 0.06f, 0.9f});
            p.circle(c, 1.7f, {1.0f, 1.0f, 1.0f, 1.0f});
        } else {
            p.circle(c, 1.9f, {0.05f, 0.05f, 0.06f, 0.9f});
            p.circle(c, 1.1f, {0.85f, 0.88f, 0.85f, 1.0f});
        }
    }

    const std::shared_ptr<Font> font = Font::default_font();
    const bool have_font = font && !font->faces().empty();
    if (have_font) {
        // Measures at the size the text is drawn in, so the collision boxes match the visible
        // labels.
        auto measure = [&](const std::string& s) { return font->text_width(s, fs); };
        for (const PlacedLabel& l : place_labels(cands, v.x, fs, measure)) {
            TextLook look;
            look.color = {1.0f, 0.97f, 0.88f, 1.0f};
            look.outline_size = 3;
            look.outline_color = {0, 0, 0, 0.85f};
            p.text(TextShaper::shape(*font, l.name, fs), l.start, look);
        }
    }

    for (const glm::vec3& t : targets) {
        const glm::vec2 c = _to_map(t);
        p.circle(c, 6.0f, {0, 0, 0, 0.8f});
        p.circle(c, 4.5f, {1.0f, 0.85f, 0.15f, 1.0f});
        p.polyline(ring(c, 8.5f, 20), 1.5f, {1.0f, 0.85f, 0.15f, 0.9f}, true);
    }

    for (const Friend& f : friends) {
        bool off = false;
        const glm::vec2 c = friend_mark(f, &off);
        const float r = detail ? 8.5f : 6.0f;
        if (f.talking) p.polyline(ring(c, r + 4.0f, 24), 2.0f, {f.col.r, f.col.g, f.col.b, 0.75f}, true);
        p.circle(c, r + 1.6f, {0.02f, 0.03f, 0.04f, 0.9f});
        p.circle(c, r, {f.col.r, f.col.g, f.col.b, off ? 0.7f : f.col.a});
        if (have_font) {
            const float ns = detail ? 12.0f : 9.0f;
            const ShapedLine num = TextShaper::shape(*font, std::to_string(f.num), ns);
            TextLook look;
            look.color = {0.05f, 0.05f, 0.06f, 1.0f};
            // Centres the number by half its width, and lowers the baseline by 0.36 of the text
            // size because text is placed by its baseline.
            p.text(num, {c.x - num.width * 0.5f, c.y + ns * 0.36f}, look);
            if (detail) {
                TextLook nl;
                nl.color = f.col;
                nl.outline_size = 4;
                nl.outline_color = {0, 0, 0, 0.9f};
                p.text(TextShaper::shape(*font, f.name, 13.0f), {c.x + r + 5.0f, c.y + 4.0f}, nl);
            }
        }
    }

    if (has_player) {
        const glm::vec2 c = _to_map(player_pos);
        glm::vec2 dir{player_fwd.x, player_fwd.z};
        const float len = glm::length(dir);
        // A forward vector that is vertical or not finite has no heading on the map, so the arrow
        // then points up, toward -z.
        dir = std::isfinite(len) && len > 1e-6f ? dir / len : glm::vec2(0.0f, -1.0f);
        const glm::vec2 side{-dir.y, dir.x};
        const float k = detail ? 1.5f : 1.0f;
        if (detail) p.polyline(ring(c, 15.0f, 28), 1.5f, {1.0f, 0.45f, 0.15f, 0.55f}, true);
        // The tip lies 9 units ahead and the two tail corners 6 behind and 4.5 to either side, all
        // times 1.5 in detail mode.
        p.polygon({c + dir * 9.0f * k, c - dir * 6.0f * k + side * 4.5f * k, c - dir * 6.0f * k - side * 4.5f * k},
                  {1.0f, 0.45f, 0.15f, 1.0f});
        p.circle(c, 2.0f, {1.0f, 0.95f, 0.9f, 1.0f});
    }
    p.pop_clip();
}

} // namespace hv
