#include "game/terrain/RoadView.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include "game/terrain/TerrainData.h"
#include "game/terrain/TerrainView.h"

namespace hv {

namespace {

using F = TerrainData::Field;

glm::vec2 centre_of(const float* s) { return {s[F::CX], s[F::CZ]}; }
// A quarter turn of the tangent: heading along -z, (0, -1), gives (1, 0), so right is +x.
glm::vec2 right_of(const float* s) { return {-s[F::TZ], s[F::TX]}; }

// A whole number from a JSON value, or false.
bool whole(const json& obj, const char* key, long long& out) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number_integer()) return false;
    out = it->get<long long>();
    return true;
}

// Which of the rows seq[a..b] (positions into `order`, the rows in road order)
// a stand-in keeps: the ends, and every row that the straight line between its
// kept neighbours would miss by more than `tol` metres at any of its vertices.
std::vector<int> kept_rows(const Mesh& m, const std::vector<int>& order, const std::vector<float>& dist, int a, int b,
                           float tol) {
    std::vector<int> out{a};
    auto strays = [&](int from, int to) {
        const float span = dist[size_t(to)] - dist[size_t(from)];
        for (int j = from + 1; j < to; ++j) {
            // The fraction goes by road distance, since rows needn't be evenly spaced: 104 between
            // 100 and 110 gives 0.4. Rows at practically the same distance go by their position
            // instead, which avoids dividing by zero.
            const float t =
                span > 1e-4f ? (dist[size_t(j)] - dist[size_t(from)]) / span : float(j - from) / float(to - from);
            for (int k = 0; k < 7; ++k) {
                const glm::vec3 p0 = m.positions[size_t(order[size_t(from)]) * 7 + size_t(k)];
                const glm::vec3 p1 = m.positions[size_t(order[size_t(to)]) * 7 + size_t(k)];
                const glm::vec3 q = m.positions[size_t(order[size_t(j)]) * 7 + size_t(k)];
                if (glm::distance(q, glm::mix(p0, p1, t)) > tol) return true;
            }
        }
        return false;
    };
    // Greedy: the line from `cur` is stretched row by row until one more would make a skipped row
    // stray, and the last good row is kept. If 0 to 3 holds but 0 to 4 strays, 3 is kept and the
    // next line starts there. Direct neighbours have nothing between them, so the loop advances at
    // least one row each time and ends exactly on b.
    int cur = a;
    while (cur < b) {
        int next = cur + 1;
        while (next < b && !strays(cur, next + 1))
            ++next;
        out.push_back(next);
        cur = next;
    }
    return out;
}

// A ribbon mesh of the given rows (positions into `order`), joined in order.
std::shared_ptr<Mesh> ribbon_of(const Mesh& m, const std::vector<int>& order, const std::vector<int>& rows,
                                const std::string& name) {
    auto out = std::make_shared<Mesh>();
    out->name = name;
    out->positions.reserve(rows.size() * 7);
    for (size_t r = 0; r < rows.size(); ++r) {
        const size_t from = size_t(order[size_t(rows[r])]) * 7;
        for (size_t k = 0; k < 7; ++k) {
            out->positions.push_back(m.positions[from + k]);
            out->uvs.push_back(m.uvs[from + k]);
            out->normals.push_back(m.normals[from + k]);
        }
        if (r == 0) continue;
        // First vertex of the previous row, counted in the new mesh and not in the source. Six
        // quads of two triangles join the rows; for r = 1 and k = 0 they are (0, 1, 7) and (1, 8,
        // 7), which face up.
        const uint32_t b = uint32_t(7 * (r - 1));
        for (uint32_t k = 0; k < 6; ++k)
            out->indices.insert(out->indices.end(), {b + k, b + k + 1, b + k + 7, b + k + 1, b + k + 8, b + k + 7});
    }
    out->finalize();
    // Only drawn: the whole ribbon is the one that is read.
    out->set_drops_arrays(true);
    return out;
}

} // namespace

// How far from the centre line the outermost vertices of a section go on either side: the cut plus
// an overlap, unless a bend limits its inner side.
RoadView::Reach RoadView::outer_reach(const float* s, float shoulder, float cut) {
    Reach r;
    r.left = r.right = cut + OVERLAP;
    const float radius = s[F::RADIUS];
    // On a tight bend the inner edge would fold over the bend's centre; stop
    // it there, but never inside the shoulder.
    if (radius > 0.0f)
        r.right = std::min(r.right, std::max(radius + 0.3f, s[F::HW_RIGHT] + shoulder + 0.2f));
    else
        r.left = std::min(r.left, std::max(-radius + 0.3f, s[F::HW_LEFT] + shoulder + 0.2f));
    return r;
}

void RoadView::build() {
    if (!terrain || terrain->section_count() == 0) {
        Log::warning("road: no baked road surface");
        return;
    }
    const json& roads = Json::array(terrain->road_meta, "roads");
    const int n = terrain->section_count();
    for (size_t i = 0; i < roads.size(); ++i) {
        const json& road = roads[i];
        if (!road.is_object()) continue;
        const long long start = Json::integer(road, "start", -1), count = Json::integer(road, "count", 0);
        const double width = Json::finite(road, "width", 0.0);
        // A ribbon needs two rows, and its sections must lie inside the terrain's array, which is
        // indexed below without further checks. A bad entry is dropped and the other roads still
        // get built.
        if (start < 0 || count < 2 || start + count > n || !(width > 0.0)) continue;
        const std::string name = Json::str(road, "name");
        const bool main = name == "main";
        const glm::vec3 asphalt = main ? glm::vec3(0.29f, 0.29f, 0.30f) : glm::vec3(0.31f, 0.295f, 0.28f);
        _build_ribbon(int(start), int(count), float(width) * 0.5f, main, asphalt,
                      "Road_" + (name.empty() ? std::to_string(i) : name));
    }
}

// Lays one row of seven vertices per section, left to right: outer edge, shoulder edge, asphalt
// edge, centre and the same mirrored. The two apron rows come after all of them, first end then
// last, an order _cut_into_pieces() depends on.
void RoadView::_build_ribbon(int start, int count, float half, bool marked, const glm::vec3& asphalt,
                             const std::string& name) {
    const float sh = terrain->road_shoulder, cut = terrain->road_cut;
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    mesh->positions.reserve(size_t(count) * 7);
    for (int i = 0; i < count; ++i) {
        const float* s = terrain->section(start + i);
        const glm::vec2 c = centre_of(s), right = right_of(s);
        const float hl = s[F::HW_LEFT], hr = s[F::HW_RIGHT], yc = s[F::CY];
        const float el = s[F::RISE_LEFT], er = s[F::RISE_RIGHT];
        const Reach reach = outer_reach(s, sh, cut);
        const float lateral[7] = {-reach.left, -(hl + sh), -hl, 0.0f, hr, hr + sh, reach.right};
        // Across the road u counts in half widths, with the asphalt's edges at -1 and 1. The outer
        // columns use the cut and not the real reach, to agree with `cut_u` below: half 3.5 and
        // cut 7 give 2, even where a bend pulls the vertex in.
        const float u[7] = {-cut / half, -(hl + sh) / half, -1.0f, 0.0f, 1.0f, (hr + sh) / half, cut / half};
        for (int k = 0; k < 7; ++k) {
            const glm::vec2 p = c + right * lateral[k];
            float y;
            // The asphalt follows its centre height plus the rise of each side, and the shoulder
            // edge drops 12 cm below the asphalt's. The outermost vertices go 8 cm under the
            // ground, so the ribbon's border is buried instead of showing as an edge.
            switch (k) {
            case 0:
            case 6:
                y = terrain->ground_at(p.x, p.y) - 0.08f;
                break;
            case 1:
                y = yc + el - 0.12f + LIFT;
                break;
            case 2:
                y = yc + el + LIFT;
                break;
            case 4:
                y = yc + er + LIFT;
                break;
            case 5:
                y = yc + er - 0.12f + LIFT;
                break;
            default:
                y = yc + LIFT;
                break;
            }
            mesh->positions.emplace_back(p.x, y, p.y);
            // v is the distance along the road; _cut_into_pieces() reads it back to thin the rows.
            mesh->uvs.emplace_back(u[k], s[F::DIST]);
            mesh->normals.emplace_back(0.0f, 1.0f, 0.0f);
        }
        if (i == 0) continue;
        const uint32_t b = uint32_t(7 * (i - 1));
        for (uint32_t k = 0; k < 6; ++k)
            mesh->indices.insert(mesh->indices.end(), {b + k, b + k + 1, b + k + 7, b + k + 1, b + k + 8, b + k + 7});
    }
    // The end aprons: the end sections' rows carried on along the road and down
    // to just under the ground, the same way the outer strips tuck under it.
    for (int end = 0; end < 2; ++end) {
        const float* s = terrain->section(start + (end ? count - 1 : 0));
        const glm::vec2 c = centre_of(s), tan(s[F::TX], s[F::TZ]);
        const float along = end ? END_APRON : -END_APRON;
        const uint32_t row = uint32_t(end ? 7 * (count - 1) : 0);
        // Taken before the loop appends the row, so it is the index of the apron's first vertex.
        const uint32_t apron = uint32_t(mesh->positions.size());
        for (uint32_t k = 0; k < 7; ++k) {
            // A copy, because the emplace_back below may move the array.
            const glm::vec3 q = mesh->positions[row + k];
            const glm::vec2 lateral = glm::vec2(q.x, q.z) - c;
            const glm::vec2 p = c + tan * along + lateral;
            mesh->positions.emplace_back(p.x, terrain->ground_at(p.x, p.y) - 0.08f, p.y);
            // The distance runs on past the ends, below the first section's and above the last's,
            // so it stays in order along the whole ribbon.
            mesh->uvs.emplace_back(mesh->uvs[row + k].x, s[F::DIST] + along);
            mesh->normals.emplace_back(0.0f, 1.0f, 0.0f);
        }
        // Winding as the strip's: the apron row comes before the first row and after the last.
        const uint32_t b = end ? row : apron, f = end ? apron : row;
        for (uint32_t k = 0; k < 6; ++k)
            mesh->indices.insert(mesh->indices.end(), {b + k, b + k + 1, f + k, b + k + 1, f + k + 1, f + k});
    }
    // Without a usable mesh the road gets no material and no nodes.
    if (!mesh->finalize()) return;

    auto m = Material::shader("road", TerrainView::shader_text("assets/nature/road.frag.glsl", "road"));
    m->cast_shadow = false;
    // Drawn before the ground beside it, which then fails the depth test under the ribbon.
    m->render_priority = -1;
    m->set_texture("noise_tex", TerrainView::asset_texture("assets/nature/noise.png", {128, 128, 128, 255}));
    m->set_texture("grass_diff", TerrainView::asset_texture("assets/nature/grass_diff.jpg", {78, 104, 52, 255}));
    // The road's shader reads only the mask's red, like the ground's: one channel on the GPU.
    auto mask = TerrainView::asset_texture(TerrainView::FOREST_MASK, {0, 0, 0, 255});
    mask->set_gpu_channels(1);
    m->set_texture("mask_tex", mask);
    m->set_texture("litter_diff",
                   TerrainView::asset_texture("assets/polyhaven/forest_floor_diff.jpg", {84, 66, 46, 255}));
    m->set_float("centre_line", marked ? 1.0f : 0.0f);
    m->set_float("edge_lines", marked ? 1.0f : 0.0f);
    m->set_color("asphalt_color", glm::vec4(asphalt, 1.0f));
    m->set_float("shoulder_u", (half + sh) / half);
    m->set_float("cut_u", cut / half);
    // Dry until the weather says otherwise; declared now so the shader is built once.
    m->set_float("wetness", 0.0f);
    _materials.push_back(m);

    // The whole ribbon stays the road's one mesh for whoever reads it; the
    // pieces under it are what draws.
    auto* inst = add<MeshInstance>(name, mesh);
    inst->set_material_override(m);
    inst->set_cast_shadow(false);
    // A range that begins at FLT_MAX keeps the whole ribbon itself from being drawn; its children
    // have ranges of their own.
    inst->set_visibility_range(FLT_MAX, 0.0f);
    _cut_into_pieces(inst, *mesh);
    _apply_ranges();
}

void RoadView::_cut_into_pieces(MeshInstance* road, const Mesh& whole) {
    // The rows in road order: the first apron, the sections' rows, the last apron.
    const int rows = int(whole.positions.size() / 7);
    const int count = rows - 2;
    if (count < 2) return;
    std::vector<int> order;
    // The aprons were stored last, so they are put back at the ends: with three sections the order
    // is 3, 0, 1, 2, 4.
    order.push_back(count);
    for (int i = 0; i < count; ++i)
        order.push_back(i);
    order.push_back(count + 1);
    std::vector<float> dist;
    for (int r : order)
        dist.push_back(whole.uvs[size_t(r) * 7].y);
    const int last = int(order.size()) - 1;
    // Earlier roads have already filled part of the list, so this road's groups start after
    // theirs.
    const int first_group = int(_groups.size());
    const int pieces = (last + PIECE_SECTIONS - 1) / PIECE_SECTIONS;
    for (int p = 0; p < pieces; ++p) {
        // Neighbouring pieces both contain the row where they meet. kept_rows() keeps end rows at
        // every tolerance, so no gap opens even between pieces at different levels.
        const int a = p * PIECE_SECTIONS, b = std::min(a + PIECE_SECTIONS, last);
        const std::string base = road->name() + "_" + std::to_string(p);
        std::vector<int> all;
        for (int r = a; r <= b; ++r)
            all.push_back(r);
        Piece piece;
        // The group itself is added by the loop further down, which must go on making them in this
        // same order.
        piece.group = first_group + p / GROUP_PIECES;
        piece.full = road->add<MeshInstance>(base, ribbon_of(whole, order, all, base));
        for (size_t k = 0; k < std::size(LOD_TOLERANCE); ++k) {
            const std::string n = base + "_lod" + std::to_string(k + 1);
            piece.lods.push_back(road->add<MeshInstance>(
                n, ribbon_of(whole, order, kept_rows(whole, order, dist, a, b, LOD_TOLERANCE[k]), n)));
        }
        for (MeshInstance* mi : piece.lods)
            mi->set_material_override(road->material_override());
        piece.full->set_material_override(road->material_override());
        _pieces.push_back(piece);
    }
    for (int g = 0; g * GROUP_PIECES < pieces; ++g) {
        // Spans the same rows as the group's pieces together, thinned at the last tolerance in the
        // list.
        const int a = g * GROUP_PIECES * PIECE_SECTIONS, b = std::min(a + GROUP_PIECES * PIECE_SECTIONS, last);
        const std::string n = road->name() + "_stretch" + std::to_string(g);
        Group group;
        group.merged = road->add<MeshInstance>(
            n, ribbon_of(whole, order, kept_rows(whole, order, dist, a, b, LOD_TOLERANCE[std::size(LOD_TOLERANCE) - 1]),
                         n));
        group.merged->set_material_override(road->material_override());
        // This one box gates the merged mesh and all pieces of the group, so they change over
        // together.
        group.bounds = group.merged->mesh()->aabb();
        _groups.push_back(group);
    }
    for (const auto& child : road->children())
        if (auto* mi = dynamic_cast<MeshInstance*>(child.get())) {
            mi->set_cast_shadow(false);
            mi->set_visibility_range_to_bounds(true);
        }
}

void RoadView::set_detail(float lod_pixels, float group_from) {
    _lod_pixels = std::isfinite(lod_pixels) ? std::clamp(lod_pixels, 0.25f, 16.0f) : 1.0f;
    _group_from = std::isfinite(group_from) ? std::max(group_from, 0.0f) : 2500.0f;
    _apply_ranges();
}

void RoadView::_apply_ranges() {
    // A stand-in takes over where what it leaves out shrinks below the pixel
    // tolerance, never nearer than LOD_NEAR.
    const size_t levels = std::size(LOD_TOLERANCE);
    std::vector<float> from(levels);
    float at = LOD_NEAR;
    for (size_t k = 0; k < levels; ++k) {
        // The distance at which the tolerance covers `_lod_pixels` on screen. With a focal length
        // of 1000 pixels, 0.1 m is one pixel at 100 m, and a tolerance of two pixels halves that
        // to 50 m. The maximum with the previous value keeps the levels in order.
        at = std::max(at, LOD_TOLERANCE[k] * TerrainView::LOD_FOCAL / _lod_pixels);
        from[k] = at;
    }
    const float merge = std::max(_group_from, from[levels - 1]);
    for (const Piece& p : _pieces) {
        const Aabb& g = _groups[size_t(p.group)].bounds;
        p.full->set_visibility_range(0.0f, from[0]);
        p.full->set_visibility_gate(g, 0.0f, merge);
        for (size_t k = 0; k < p.lods.size(); ++k) {
            // The last level has no far end of its own (0); the gate below ends it where the
            // merged stretch begins.
            p.lods[k]->set_visibility_range(from[k], k + 1 < levels ? from[k + 1] : 0.0f);
            p.lods[k]->set_visibility_gate(g, 0.0f, merge);
        }
    }
    for (const Group& g : _groups)
        g.merged->set_visibility_gate(g.bounds, merge, 0.0f);
}

// Returns how many spans were built. A segment's indices are road points, which
// `main_point_section` maps to section numbers; segments that don't fit are skipped.
int RoadView::build_guardrails(const json& segs) {
    if (!terrain || terrain->section_count() == 0) return 0;
    const json& meta = terrain->road_meta;
    if (!meta.is_object() || !meta.contains("main_point_section") || !meta["main_point_section"].is_array()) return 0;
    const json& mps = meta["main_point_section"];
    if (!segs.is_array()) return 0;
    const long long points = static_cast<long long>(mps.size());
    const int n = terrain->section_count();
    const float sh = terrain->road_shoulder;

    auto rails = std::make_shared<Mesh>();
    rails->name = "guardrails";
    std::vector<glm::vec3> posts;
    int spans = 0;
    // Hairpin spans are short; all of them together never need more rail than both
    // sides of the whole road. A file asking for more (thousands of road-long
    // spans) would build millions of posts, so the rest of it is left out.
    long long rail_left = 2LL * n;
    bool capped = false;
    for (const json& seg : segs) {
        if (!seg.is_object()) continue;
        long long a = 0, b = 0;
        if (!whole(seg, "start_idx", a) || !whole(seg, "end_idx", b)) continue;
        if (a < 0 || a >= b || b >= points) continue;
        if (!mps[size_t(a)].is_number_integer() || !mps[size_t(b)].is_number_integer()) continue;
        // A span without a side stands on the right, as most hairpins of the bake do.
        const std::string side =
            seg.contains("side") && seg["side"].is_string() ? seg["side"].get<std::string>() : std::string("right");
        // Any text other than "right" means the left side.
        const float sf = side == "right" ? 1.0f : -1.0f;
        const long long first = mps[size_t(a)].get<long long>(), last = mps[size_t(b)].get<long long>();
        // Sections left after clipping to the terrain: first -3 and last 5 come to 6, and a
        // reversed pair comes to 0.
        const long long need = std::max(0LL, std::min(last, n - 1LL) - std::max(first, 0LL) + 1);
        if (need > rail_left) {
            capped = true;
            break;
        }
        rail_left -= need;
        // Reset for each span, so that no rail is drawn from the end of one to the start of the
        // next.
        bool have_prev = false;
        for (long long si = std::max(first, 0LL); si <= last && si < n; ++si) {
            const float* s = terrain->section(int(si));
            const glm::vec2 c = centre_of(s), right = right_of(s);
            const float hw = sf > 0.0f ? s[F::HW_RIGHT] : s[F::HW_LEFT];
            // A little over halfway across the shoulder: 4.05 m out for a half width of 3.5 and a
            // shoulder of 1.
            const float off = sf * (hw + 0.55f * sh);
            const glm::vec2 p = c + right * off;
            const float y = terrain->height_at(p.x, p.y);
            const glm::vec3 normal(-sf * right.x, 0.0f, -sf * right.y);
            const uint32_t base = uint32_t(rails->positions.size());
            rails->positions.emplace_back(p.x, y + 0.5f, p.y);
            rails->positions.emplace_back(p.x, y + 0.82f, p.y);
            rails->normals.push_back(normal);
            rails->normals.push_back(normal);
            if (have_prev) {
                const uint32_t pl = base - 2, pu = base - 1, tl = base, tu = base + 1;
                // Front faces toward the road, where the normals point.
                if (sf > 0.0f)
                    rails->indices.insert(rails->indices.end(), {pl, pu, tl, pu, tu, tl});
                else
                    rails->indices.insert(rails->indices.end(), {pl, tl, pu, pu, tl, tu});
            }
            have_prev = true;
            // Goes by section number, not by place in the span: sections 5 to 8 get posts at 6 and
            // 8. The post stands 7 cm behind the rail, and its centre at 0.4 m puts the foot of
            // the 0.8 m box on the ground.
            if (si % 2 == 0) {
                const glm::vec2 q = c + right * (off + sf * 0.07f);
                posts.emplace_back(q.x, y + 0.4f, q.y);
            }
        }
        ++spans;
    }
    if (capped) Log::warning(strf("road: guardrails.json asks for more rail than the road has; %d spans kept", spans));
    if (rails->positions.empty()) return 0;
    rails->finalize();

    auto steel = Material::standard(glm::vec4(0.36f, 0.37f, 0.38f, 1.0f));
    steel->metallic = 0.55f;
    steel->roughness = 0.5f;
    // The rail is a flat strip without thickness, so its back has to be drawn too.
    steel->double_sided = true;
    steel->cast_shadow = false;
    auto* rail_inst = add<MeshInstance>("Guardrails", rails);
    rail_inst->set_material_override(steel);
    rail_inst->set_cast_shadow(false);

    auto post_mat = Material::standard(glm::vec4(0.2f, 0.2f, 0.21f, 1.0f));
    post_mat->metallic = 0.4f;
    post_mat->roughness = 0.6f;
    post_mat->cast_shadow = false;
    auto* batch = add<InstancedBatch>("GuardrailPosts", Primitives::box({0.12f, 0.8f, 0.12f}));
    batch->set_material(post_mat);
    batch->set_cast_shadow(false);
    batch->set_instance_count(posts.size());
    for (size_t i = 0; i < posts.size(); ++i) {
        InstancedBatch::Instance inst;
        inst.transform = glm::translate(glm::mat4(1.0f), posts[i]);
        batch->set_instance(i, inst);
    }
    Log::info(strf("road: guardrails on %d hairpins, %zu posts", spans, posts.size()));
    return spans;
}

void RoadView::set_wetness(float w) {
    const float v = std::isfinite(w) ? std::clamp(w, 0.0f, 1.0f) : 0.0f;
    // Reaches the ribbons built so far; one built later starts dry until the next call.
    for (const auto& m : _materials)
        m->set_float("wetness", v);
}

// The first material speaks for all, since set_wetness() gives them the same value.
float RoadView::wetness() const { return _materials.empty() ? 0.0f : _materials.front()->get_float("wetness"); }

// The two flags let the caller tell a missing file from a malformed one, and both from a good file
// without segments. In each of those cases `segments` is left as it was constructed.
RoadView::GuardrailFile RoadView::read_guardrails(const std::string& path) {
    GuardrailFile out;
    std::string text;
    if (!Vfs::main().read(path, text)) {
        Log::warning("road: guardrails.json missing — no guardrails, road furniture and place boards without "
                     "hairpin spans");
        return out;
    }
    out.found = true;
    json parsed;
    if (!Json::parse(text, parsed) || !parsed.is_object()) {
        Log::warning("road: guardrails.json is not a JSON object — no guardrails");
        return out;
    }
    out.is_object = true;
    auto it = parsed.find("segments");
    if (it != parsed.end() && it->is_array()) out.segments = *it;
    return out;
}

} // namespace hv
