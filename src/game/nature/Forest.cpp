/*
 * Plants the trees, bushes, ferns, grass, rocks and logs listed in data/forest.json from packed
 * float records in data/forest.bin. `build` checks both files, then turns each valid group into a
 * stand, adding its solid trunks to a grid and its plants to one array that the group's batches
 * share. Kinds draw as crossed picture cards or as models; their meshes and materials are made on
 * first use and cached. After `build`, `clear_round` removes plants where places have been built
 * and `set_card_thinning` switches card detail; both work on the lists `build` filled.
 */
#include "game/nature/Forest.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/Image.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Model.h"
#include "engine/render/Texture.h"
#include "game/nature/ForestBatch.h"

namespace hv {

namespace {

constexpr const char* NATURE = "assets/nature/";
constexpr const char* POLYHAVEN = "assets/polyhaven/";
// The card shader draws a plain silhouette of this shape while its picture is missing.
constexpr float SHAPE_CONIFER = 0.0f, SHAPE_BROAD = 1.0f, SHAPE_BUSH = 2.0f;

// A failed read gives an empty string, which the material makers take as "no shader" and answer
// with a plain material.
std::string read_text(const std::string& path) {
    std::string text;
    if (!Vfs::main().read(path, text)) return "";
    return text;
}

// The name of the picture seen from above: "card_conifer_a.png" gives "card_conifer_a_top.png". A
// name without the ending just gets "_top" added.
std::string top_of(const std::string& image) {
    const std::string ext = ".png";
    if (image.size() > ext.size() && image.compare(image.size() - ext.size(), ext.size(), ext) == 0)
        return image.substr(0, image.size() - ext.size()) + "_top.png";
    return image + "_top";
}

// Chosen from the picture's file name, not the kind's: "young" uses "card_bush.png" and so gets
// the bush outline. A name with neither word counts as broadleaved.
float shape_of(const std::string& image) {
    if (image.find("conifer") != std::string::npos) return SHAPE_CONIFER;
    if (image.find("bush") != std::string::npos) return SHAPE_BUSH;
    return SHAPE_BROAD;
}

// Accepts 8 and 8.0 but not 8.5, -1 or a string. `out` may be written even when the answer is
// false, so callers must test the result before using it.
bool whole_number(const json& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return std::isfinite(out) && out >= 0.0 && std::floor(out) == out;
}

} // namespace

// The table is built on the first call and never changes, so the pointers `kind` hands out stay
// valid for the whole run. Group data refers to kinds by these names; renaming a row makes its
// groups skip as unknown.
const std::vector<Forest::KindInfo>& Forest::kind_info() {
    static const std::vector<KindInfo> table = [] {
        std::vector<KindInfo> t;
        // `caps` are heights of the level top pictures as fractions of the card's height. A
        // `trunk` of 0 means the kind never blocks the walker's grid.
        auto card = [&](const char* n, const char* img, float w, float h, std::vector<float> caps, float far,
                        float trunk) {
            KindInfo k;
            k.name = n;
            k.is_card = true;
            k.card = {img, w, h, std::move(caps)};
            k.far = far;
            k.trunk_r = trunk;
            t.push_back(k);
        };
        auto model = [&](const char* n, const char* file, std::vector<std::string> keys, float wind_h, float far,
                         float trunk) {
            KindInfo k;
            k.name = n;
            k.model = file;
            k.wind_keys = std::move(keys);
            k.wind_h = wind_h;
            k.far = far;
            k.trunk_r = trunk;
            t.push_back(k);
        };
        // Card sizes are the frames bake_impostors prints for each job, so the
        // pictures show their trees at true size.
        card("conifer_a", "card_conifer_a.png", 4.73f, 8.83f, {0.24f, 0.52f}, 1500.0f, 0.3f);
        card("conifer_b", "card_conifer_b.png", 4.17f, 8.27f, {0.24f, 0.52f}, 1500.0f, 0.3f);
        card("broadleaf_a", "card_broadleaf_a.png", 4.26f, 5.03f, {0.66f}, 1500.0f, 0.26f);
        card("broadleaf_b", "card_broadleaf_b.png", 4.38f, 5.03f, {0.66f}, 1500.0f, 0.26f);
        card("young", "card_bush.png", 1.04f, 1.17f, {0.35f}, 320.0f, 0.0f);
        model("ph_fir_hero", "fir_medium_hero.glb", {"twigs"}, 8.83f, 230.0f, 0.3f);
        model("ph_fir_mid", "fir_medium.glb", {"twigs"}, 8.83f, 230.0f, 0.3f);
        model("ph_island", "island_tree.glb", {"leaves"}, 5.03f, 150.0f, 0.26f);
        // These lines change the row just added, so they must directly follow the ph_island row.
        // The model shows up to 150 m and its card from there to 1500 m.
        t.back().has_stand_in = true;
        t.back().stand_in = {"card_broadleaf_b.png", 4.38f, 5.03f, {0.66f}};
        t.back().stand_in_far = 1500.0f;
        model("boulder", "boulder.glb", {}, 1.0f, 600.0f, 0.0f);
        model("rock_moss", "rock_moss.glb", {}, 1.0f, 300.0f, 0.0f);
        model("log", "dead_trunk.glb", {}, 1.0f, 180.0f, 0.0f);
        model("fern", "fern.glb", {"fern"}, 0.43f, 95.0f, 0.0f);
        model("grass", "grass_clump.glb", {"grass"}, 0.15f, 80.0f, 0.0f);
        return t;
    }();
    return table;
}

const Forest::KindInfo* Forest::kind(const std::string& name) {
    for (const KindInfo& k : kind_info())
        if (k.name == name) return &k;
    return nullptr;
}

// Plants at scale 0.35 or less have no solid trunk, and the negated test also turns away a NaN
// scale. Otherwise the radius is held between 0.18 and 0.7: a 0.3 trunk at scale 0.5 gives 0.15,
// raised to 0.18, and at scale 3 gives 0.9, cut to 0.7.
float Forest::trunk_radius(const KindInfo& k, float scale) {
    if (k.trunk_r <= 0.0f || !(scale > 0.35f)) return 0.0f;
    return std::clamp(k.trunk_r * scale, 0.18f, 0.7f);
}

// Circles are (x, z, radius), packed like the plants as x, y, z of a vec3. Stands are first
// filtered by a square of their reach plus the circle's radius; the extra 1.0 covers the widest
// trunk, 0.7. The returned list holds only the plants that had solid trunks.
std::vector<glm::vec3> Forest::clear_round(const std::vector<glm::vec3>& circles) {
    std::vector<glm::vec3> gone;
    size_t cleared = 0;
    for (Stand& st : _stands) {
        std::vector<glm::vec3> near;
        for (const glm::vec3& c : circles)
            if (std::abs(c.x - st.c.x) < st.reach + c.z + 1.0f && std::abs(c.y - st.c.y) < st.reach + c.z + 1.0f)
                near.push_back(c);
        if (near.empty()) continue;
        for (size_t i = 0; i < st.plants.size(); ++i) {
            glm::vec3& p = st.plants[i];
            // A negative radius marks a slot that was never planted or is already cleared, so
            // repeated calls do not count a plant twice. Zero is a standing plant without a solid
            // trunk, which can still be cleared.
            if (p.z < 0.0f) continue;
            bool in = false;
            for (const glm::vec3& c : near) {
                // The square round the circle first: most plants are far from most circles.
                const float r = c.z + p.z, dx = p.x - c.x, dz = p.y - c.y;
                if (std::abs(dx) >= r || std::abs(dz) >= r) continue;
                // The trunk's radius counts too: a circle of 3.0 clears a 0.3 trunk whose centre
                // is nearer than 3.3.
                if (glm::length(glm::vec2(dx, dz)) < r) {
                    in = true;
                    break;
                }
            }
            if (!in) continue;
            // Shrunk to nothing where it stands, in every batch of its group.
            if (st.packed && i < st.packed->size()) (*st.packed)[i].scale = 0.0f;
            // The batches share the packed array, so the scale is changed once, but each batch has
            // to be told which plant changed.
            for (ForestBatch* b : st.batches)
                b->plant_changed(i);
            // The trunk must be noted before its radius is overwritten with the cleared mark,
            // since `drop_trunks` needs where it stood.
            if (p.z > 0.0f) gone.push_back(p);
            p.z = -1.0f;
            ++cleared;
        }
    }
    drop_trunks(trunk_grid(), gone);
    // The count is unsigned; taking the smaller number keeps it from wrapping below zero.
    tree_count -= std::min(tree_count, gone.size());
    if (cleared) Log::info(strf("forest: %zu plants cleared for the places built (%zu trunks)", cleared, gone.size()));
    return gone;
}

// Works on the card batches that `build` recorded, so it has no effect before then. A card without
// a light mesh keeps its full one.
void Forest::set_card_thinning(float from, bool light_cards) {
    for (const CardBatch& c : _card_batches) {
        c.batch->set_thinning(from);
        c.batch->set_mesh(light_cards && c.light ? c.light : c.full);
    }
}

// Moves the trunks out and remembers the holder's address, so the holder must stay where it is for
// as long as the forest uses that pointer. Clearing afterwards leaves the forest's own grid in a
// known empty state.
void Forest::hand_grid_to(TrunkGrid& holder) {
    holder = std::move(tree_grid);
    tree_grid.clear();
    _grid_holder = &holder;
}

// Positions are compared exactly, without a tolerance. That works because `build` stores the same
// x and z floats in the stand and in the grid; rounding either one would leave trunks behind that
// nobody sees.
void Forest::drop_trunks(TrunkGrid& grid, const std::vector<glm::vec3>& trunks) {
    // Each trunk takes out the first entry of its cell standing where it stood,
    // and only one.
    struct Gone {
        float x, z;
        bool found;
    };
    std::vector<std::pair<uint64_t, Gone>> gone;
    gone.reserve(trunks.size());
    for (const glm::vec3& t : trunks)
        gone.push_back(
            {TrunkGrid::pack(int(std::floor(t.x / GRID_CELL)), int(std::floor(t.y / GRID_CELL))), {t.x, t.y, false}});
    grid.erase_marked(std::move(gone), [](const float* v, Gone& g) {
        if (g.found || v[0] != g.x || v[1] != g.z) return false;
        g.found = true;
        return true;
    });
}

// A fault in the files as a whole gives no forest, while a fault in one group skips that group and
// a bad record only hides its plant. The house positions are (x, z).
void Forest::build(const std::vector<glm::vec2>& house_positions) {
    std::string text, bin;
    if (!Vfs::main().read(JSON_PATH, text) || !Vfs::main().read(BIN_PATH, bin)) {
        Log::warning("forest: data/forest.json or forest.bin missing — no forest");
        return;
    }
    json doc;
    if (!Json::parse(text, doc) || !doc.is_object()) {
        Log::warning("forest: data/forest.json does not read — no forest");
        return;
    }
    double rf = 0.0;
    // The loop below reads floats 0 to 7 of a record: x, y, z, scale, yaw and three tints. Fewer
    // than 8 would read into the next record; more are allowed and ignored.
    if (!doc.contains("record_floats") || !whole_number(doc["record_floats"], rf) || rf < 8.0 || rf > 4096.0) {
        Log::warning("forest: record_floats must be a whole number of 8 or more — no forest");
        return;
    }
    const size_t R = size_t(rf);
    // With 8 floats a record takes 32 bytes, so 320 bytes are ten records and 330 bytes are
    // refused.
    if (bin.size() % (R * sizeof(float)) != 0) {
        Log::warning("forest: data/forest.bin is not a whole number of records — no forest");
        return;
    }
    const size_t records = bin.size() / (R * sizeof(float));
    std::vector<float> f(bin.size() / sizeof(float));
    if (!f.empty()) std::memcpy(f.data(), bin.data(), f.size() * sizeof(float));

    // Entries that are not three finite numbers with a positive radius are dropped without a
    // message.
    auto circles = [&](const char* key, std::vector<glm::vec3>& out) {
        const json* a = doc.contains(key) ? &doc[key] : nullptr;
        if (!a || !a->is_array()) return;
        for (const json& c : *a) {
            if (!c.is_array() || c.size() < 3 || !c[0].is_number() || !c[1].is_number() || !c[2].is_number()) continue;
            const glm::vec3 v(c[0].get<float>(), c[1].get<float>(), c[2].get<float>());
            if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && v.z > 0.0f) out.push_back(v);
        }
    };
    circles("collide_trees", collide_trees);
    circles("collide_rocks", collide_rocks);
    if (doc.contains("showcase") && doc["showcase"].is_object()) {
        const json& s = doc["showcase"];
        showcase_tree = {float(Json::finite(s, "x")), float(Json::finite(s, "y")), float(Json::finite(s, "z"))};
        showcase_tree_h = float(Json::finite(s, "height", 9.0));
    }

    // An entry that is not a string still takes its place as an empty name, so the indices of the
    // kinds after it do not shift.
    std::vector<std::string> names;
    if (doc.contains("kinds") && doc["kinds"].is_array())
        for (const json& k : doc["kinds"])
            names.push_back(k.is_string() ? k.get<std::string>() : std::string());
    const json empty = json::array();
    const json& groups = doc.contains("groups") && doc["groups"].is_array() ? doc["groups"] : empty;

    for (size_t gi = 0; gi < groups.size(); ++gi) {
        const json& g = groups[gi];
        auto skip = [&](const std::string& why) {
            Log::warning("forest: group " + std::to_string(gi) + " skipped: " + why);
            ++groups_skipped;
        };
        double ki = 0, first = 0, count = 0;
        if (!g.is_array() || g.size() < 5 || !whole_number(g[0], ki) || !g[1].is_number() || !g[2].is_number() ||
            !whole_number(g[3], first) || !whole_number(g[4], count)) {
            skip("not [kind, cx, cz, first, count]");
            continue;
        }
        // Compared as doubles before the cast, so an index too large for size_t never reaches it.
        if (ki >= double(names.size())) {
            skip("kind index out of the kinds list");
            continue;
        }
        const KindInfo* k = kind(names[size_t(ki)]);
        if (!k) {
            skip("unknown kind \"" + names[size_t(ki)] + "\"");
            continue;
        }
        // Added as doubles, where huge values cannot wrap round to a small sum as integers could.
        // With 100 records, first 90 and count 10 fits, while count 11 is skipped.
        if (first + count > double(records)) {
            skip("records run past the end of data/forest.bin");
            continue;
        }
        const float cx = g[1].get<float>(), cz = g[2].get<float>();
        if (!std::isfinite(cx) || !std::isfinite(cz)) {
            skip("centre is not a number");
            continue;
        }
        // Houses near the group's centre are picked once, so that each plant is tested against few
        // of them. KEEP_NEAR has to cover the group's half width plus KEEP_OUT, or a house at its
        // edge would be missed.
        std::vector<glm::vec2> near;
        for (const glm::vec2& p : house_positions)
            if (std::abs(p.x - cx) < KEEP_NEAR && std::abs(p.y - cz) < KEEP_NEAR) near.push_back(p);

        const size_t n = size_t(count), at = size_t(first);
        // The batch stands at the group's centre at its plants' mean height, so the
        // distance bands are measured from where the plants are, not from sea level.
        double ysum = 0.0;
        size_t yn = 0;
        for (size_t i = 0; i < n; ++i) {
            const float y = f[(at + i) * R + 1];
            if (std::isfinite(y)) {
                ysum += y;
                ++yn;
            }
        }
        const float cy = yn ? float(ysum / double(yn)) : 0.0f;
        // One slot per record, including the rejected ones, so that index i means the same plant
        // here, in the stand and in the batches. `clear_round` relies on this.
        auto packed = std::make_shared<ForestBatch::Plants>(n);
        // The crown of a tree of this kind at scale 1: a spheroid inside its
        // model's bounds, a little narrower than the widest twigs and clear of
        // the bare foot of the trunk.
        Aabb model_box;
        if (view_solids && k->trunk_r > 0.0f) {
            if (k->is_card)
                model_box =
                    Aabb({-0.5f * k->card.w, 0.0f, -0.5f * k->card.w}, {0.5f * k->card.w, k->card.h, 0.5f * k->card.w});
            else
                for (const Part& part : _parts(*k, false))
                    model_box.merge(part.mesh->aabb().transformed(part.place));
        }
        Stand stand;
        stand.c = {cx, cz};
        // Slots start as "not standing" and are filled only for records that are planted.
        stand.plants.assign(n, glm::vec3(0.0f, 0.0f, -1.0f));
        stand.packed = packed;
        for (size_t i = 0; i < n; ++i) {
            const float* r = &f[(at + i) * R];
            const float x = r[0], y = r[1], z = r[2], yaw = r[4];
            float s = r[3];
            bool ok =
                std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(s) && std::isfinite(yaw);
            // A broken or kept-out record is not removed but given scale 0, which draws nothing
            // and keeps the indices in step.
            if (!ok) s = 0.0f;
            for (const glm::vec2& p : near)
                if (std::abs(p.x - x) < KEEP_OUT && std::abs(p.y - z) < KEEP_OUT) s = 0.0f;
            const float tr = trunk_radius(*k, s);
            if (ok && s > 0.0f) {
                stand.plants[i] = {x, z, tr};
                // The farthest plant along either axis, a half side of a square rather than a
                // radius, to match the square test in `clear_round`.
                stand.reach = std::max(stand.reach, std::max(std::abs(x - cx), std::abs(z - cz)));
            }
            if (ok && tr > 0.0f) {
                tree_grid.add(int(std::floor(x / GRID_CELL)), int(std::floor(z / GRID_CELL)), {x, z, tr});
                ++tree_count;
                if (!model_box.empty()) {
                    const glm::vec3 sz = model_box.size();
                    // For conifer_a at scale 1, 4.73 wide and 8.83 high, the centre is 4.86 above
                    // the foot, the radius 1.89 and the half height 3.71, so the crown runs from
                    // about 1.15 to 8.57.
                    view_solids->add_crown({x, y + s * (model_box.min.y + 0.55f * sz.y), z},
                                           s * 0.4f * std::max(sz.x, sz.z), s * 0.42f * sz.y);
                }
            }
            ForestBatch::Plant& pl = (*packed)[i];
            // Stored relative to the point where the batch is placed below; the two must use the
            // same centre or the plants shift.
            pl.at = ok ? glm::vec3(x - cx, y - cy, z - cz) : glm::vec3(0.0f);
            pl.scale = s;
            pl.yaw = ok ? yaw : 0.0f;
            for (int c = 0; c < 3; ++c)
                pl.tint[c] = ForestBatch::pack_tint(r[5 + c]);
        }
        auto add_batches = [&](const std::vector<Part>& parts, float begin, float end, const std::string& key,
                               bool cards) {
            for (size_t p = 0; p < parts.size(); ++p) {
                auto* b = add<ForestBatch>(key + "_" + std::to_string(gi) + "_" + std::to_string(p), parts[p].mesh,
                                           packed, parts[p].place, parts[p].identity);
                // The stand remembers its batches so that a later clearing can reach them.
                stand.batches.push_back(b);
                b->set_material(parts[p].material);
                b->set_position({cx, cy, cz});
                b->set_cast_shadow(false);
                b->set_visibility_range(begin, end);
                // A far card's band begins where its model's ends: the detail
                // setting moves both together.
                if (begin > 0.0f) b->set_meta("band_follows", 1.0);
                b->fill_all();
                // Kept with both meshes so that the detail setting can swap them without building
                // the group again.
                if (cards) {
                    auto light = _light_cards.find(parts[p].mesh.get());
                    _card_batches.push_back({b, parts[p].mesh, light != _light_cards.end() ? light->second : nullptr});
                }
                ++batch_count;
            }
        };
        add_batches(_parts(*k, false), 0.0f, k->far, k->name, k->is_card);
        if (k->has_stand_in) add_batches(_parts(*k, true), k->far, k->stand_in_far, k->name + STAND_IN, true);
        // Counts records, including those hidden at scale 0.
        instance_count += n;
        ++group_count;
        _stands.push_back(std::move(stand));
    }
    // The trunks and crowns waited unsorted while the groups came; the running
    // game reads them, flat.
    tree_grid.freeze();
    if (view_solids) view_solids->crowns.freeze();
    Log::info(strf("forest: %zu plants in %zu groups; %zu solid trunks, %zu rocks", instance_count, group_count,
                   tree_count, collide_rocks.size()));
}

// Returns the cached pieces of a kind, or of its far card when `stand_in` is set; the key's suffix
// keeps the two apart.
const std::vector<Forest::Part>& Forest::_parts(const KindInfo& k, bool stand_in) {
    const std::string key = stand_in ? k.name + STAND_IN : k.name;
    auto it = _made.find(key);
    if (it != _made.end()) return it->second;
    // The entry exists before anything is loaded, so a missing model stays cached as an empty list
    // and is warned about once, not for each group.
    std::vector<Part>& parts = _made[key];
    if (stand_in) {
        parts = _card_parts(k.stand_in, shape_of(k.stand_in.image));
        return parts;
    }
    if (k.is_card) {
        parts = _card_parts(k.card, shape_of(k.card.image));
        return parts;
    }
    const std::string path = std::string(POLYHAVEN) + k.model;
    std::shared_ptr<Model> model = Vfs::main().exists(path) ? Model::load(path) : nullptr;
    if (!model) {
        Log::warning("forest: missing model " + path);
        return parts;
    }
    // Each mesh's placement relative to the model's root: its nodes' transforms
    // multiplied down the tree.
    const auto& nodes = model->nodes();
    std::vector<glm::mat4> global(nodes.size(), glm::mat4(1.0f));
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Collects the node and its parents up to the root. The length limit ends the walk even if
        // the parent links form a loop.
        std::vector<size_t> chain;
        for (int c = int(i); c >= 0 && c < int(nodes.size()) && chain.size() <= nodes.size();
             c = nodes[size_t(c)].parent)
            chain.push_back(size_t(c));
        // The chain is read backwards, root first, so that a parent's transform applies to the
        // whole of its child's.
        glm::mat4 m(1.0f);
        for (auto c = chain.rbegin(); c != chain.rend(); ++c)
            m = m * nodes[*c].local;
        global[i] = m;
    }
    // A mesh used by two nodes gives two parts, each with its own placement.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int mi = nodes[i].mesh;
        if (mi < 0 || size_t(mi) >= model->meshes().size()) continue;
        for (const std::shared_ptr<Mesh>& mesh : model->meshes()[size_t(mi)]) {
            if (!mesh || mesh->empty()) continue;
            Part p;
            p.mesh = mesh;
            p.material = mesh->material;
            p.place = global[i];
            p.identity = global[i] == glm::mat4(1.0f);
            // Only the material's name is lowered, so the wind keys in the kind table must be
            // written in lower case.
            std::string lower = mesh->material ? mesh->material->name : std::string();
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char ch) { return char(std::tolower(ch)); });
            for (const std::string& key : k.wind_keys)
                if (mesh->material && lower.find(key) != std::string::npos) {
                    p.material = _wind_material(mesh->material, k.wind_h);
                    break;
                }
            if (p.material) p.material->cast_shadow = false;
            parts.push_back(p);
        }
    }
    return parts;
}

// Builds `sides` upright quads through the centre line and up to `caps` level ones. Upright quads
// are spread over half a turn, since a quad shows on both sides: three stand at 0, 60 and 120
// degrees, two at 0 and 90.
std::shared_ptr<Mesh> Forest::_card_mesh(const Card& c, int sides, size_t caps) {
    // The quads and the caps share one mesh and one material, so a card group
    // costs one draw: the caps' texture coordinates are moved two to the right,
    // which tells the shader to read the top picture there.
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "card_" + c.image;
    auto quad = [&](const glm::vec3(&p)[4], const glm::vec2(&uv)[4]) {
        const uint32_t base = uint32_t(mesh->positions.size());
        mesh->positions.insert(mesh->positions.end(), {p[0], p[1], p[2], p[3]});
        mesh->uvs.insert(mesh->uvs.end(), {uv[0], uv[1], uv[2], uv[3]});
        mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    for (int k = 0; k < sides; ++k) {
        const float a = float(k) * (180.0f / float(sides)) * 3.14159265f / 180.0f;
        const glm::vec3 d = (c.w * 0.5f) * glm::vec3(std::cos(a), 0.0f, std::sin(a));
        const glm::vec3 up(0.0f, c.h, 0.0f);
        // The picture's v runs downwards, so the foot of the card takes 1 and its top 0.
        quad({-d, d, d + up, -d + up}, {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}});
    }
    for (size_t i = 0; i < std::min(caps, c.caps.size()); ++i) {
        // The lowest cap has the card's full width and later ones 0.62 of it. For conifer_a that
        // is 2.37 to each side at height 2.12, then 1.47 at height 4.59.
        const float r = (i == 0 ? 1.0f : 0.62f) * c.w * 0.5f, y = c.h * c.caps[i];
        quad({{-r, y, -r}, {r, y, -r}, {r, y, r}, {-r, y, r}},
             {{CAP_U, 0.0f}, {CAP_U + 1.0f, 0.0f}, {CAP_U + 1.0f, 1.0f}, {CAP_U, 1.0f}});
    }
    // Upward normals throughout, so the crossed quads do not differ in shade by the way they face.
    mesh->normals.assign(mesh->positions.size(), glm::vec3(0.0f, 1.0f, 0.0f));
    mesh->finalize();
    return mesh;
}

std::vector<Forest::Part> Forest::_card_parts(const Card& c, float shape) {
    std::shared_ptr<Mesh> mesh = _card_mesh(c, 3, c.caps.size());
    // At Low a card is two quads crossed square and its lowest cap: twelve
    // corners where the three quads and two caps of a conifer take twenty.
    _light_cards[mesh.get()] = _card_mesh(c, 2, 1);
    return {Part{mesh, _card_material(c, shape)}};
}

std::shared_ptr<Material> Forest::_card_material(const Card& c, float shape) {
    // Both pairs of shaders are read together on the first need, whether a card or a wind material
    // asks first.
    if (!_shaders_read) {
        _card_code = read_text(CARD_SHADER);
        _card_vertex = read_text(CARD_VERTEX);
        _wind_code = read_text(WIND_SHADER);
        _wind_vertex = read_text(WIND_VERTEX);
        _shaders_read = true;
        if (_card_code.empty()) Log::warning(std::string("forest: shader ") + CARD_SHADER + " missing");
    }
    std::shared_ptr<Material> m;
    if (_card_code.empty()) {
        m = Material::standard(glm::vec4(0.12f, 0.26f, 0.1f, 1.0f));
    } else {
        m = Material::shader("TreeCard", _card_code);
        m->vertex_code = _card_vertex;
        // Both the side and the top picture are needed; with either missing the card falls back to
        // its silhouette, and the flat texture fills the empty slot.
        std::shared_ptr<Texture> side = _card_texture(c.image), top = _card_texture(top_of(c.image));
        // Without its pictures a card draws a plain silhouette of its tree's shape.
        m->set_float("has_tex", side && top ? 1.0f : 0.0f);
        m->set_texture("card_tex", side ? side : _flat_normal());
        m->set_texture("top_tex", top ? top : _flat_normal());
        m->set_float("card_height", c.h);
        m->set_float("shape", shape);
        m->set_float("wind_strength", 0.3f);
    }
    m->double_sided = true;
    m->cast_shadow = false;
    // Materials collected here include the plain fallback, so a user of the list cannot assume
    // that the wind settings exist on each one.
    wind_mats.push_back(m);
    return m;
}

// Cached by the source material's name alone: models whose materials share a name share the wind
// material made for the first, with its textures and tree height. Kinds that need different values
// need different material names.
std::shared_ptr<Material> Forest::_wind_material(const std::shared_ptr<Material>& src, float wind_h) {
    auto it = _wind_by_name.find(src->name);
    if (it != _wind_by_name.end()) return it->second;
    if (!_shaders_read) {
        _card_code = read_text(CARD_SHADER);
        _card_vertex = read_text(CARD_VERTEX);
        _wind_code = read_text(WIND_SHADER);
        _wind_vertex = read_text(WIND_VERTEX);
        _shaders_read = true;
    }
    std::shared_ptr<Material> m;
    if (_wind_code.empty()) {
        // A copy, so that the flags set below do not change the model's own material.
        m = src->duplicate();
    } else {
        m = Material::shader(src->name, _wind_code);
        m->vertex_code = _wind_vertex;
        m->set_texture("albedo_tex", src->albedo_texture ? src->albedo_texture : _flat_normal());
        m->set_float("has_albedo", src->albedo_texture ? 1.0f : 0.0f);
        m->set_color("base_color", src->albedo);
        m->set_texture("normal_tex", _flat_normal());
        m->set_float("tree_height", wind_h);
        m->set_float("wind_strength", 0.3f);
        m->double_sided = true;
    }
    m->cast_shadow = false;
    _wind_by_name[src->name] = m;
    wind_mats.push_back(m);
    return m;
}

std::shared_ptr<Texture> Forest::_card_texture(const std::string& image) {
    auto it = _card_tex.find(image);
    if (it != _card_tex.end()) return it->second;
    const std::string path = std::string(NATURE) + image;
    std::shared_ptr<Texture> t = Vfs::main().exists(path) ? Texture::load(path) : nullptr;
    _card_tex[image] = t;
    return t;
}

// One pixel made on first use: 128, 128, 255 reads as a normal pointing straight out of the
// surface, which leaves the shading unbent. It also fills picture slots that have nothing to show.
std::shared_ptr<Texture> Forest::_flat_normal() {
    if (!_flat) {
        Image img;
        img.create(1, 1, {128, 128, 255, 255});
        _flat = std::make_shared<Texture>(std::move(img), false);
    }
    return _flat;
}

} // namespace hv
