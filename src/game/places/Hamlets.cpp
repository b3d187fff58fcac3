// The villages' plan: where each village and camp stands and the track that
// climbs to it from the road, read from the baked plan file or searched afresh.
#include "game/places/Hamlets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/BinaryData.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "game/terrain/PlaceSigns.h"
#include "game/terrain/TerrainData.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr uint32_t MAGIC = 0x50484848; // "HHHP"
constexpr uint32_t VERSION = 1;
// The longest track _feel_out can return for a village has 55 points: two at the road, 52 steps
// and the centre. A search allowed more than 61 steps could bake tracks that decode_plan refuses.
constexpr size_t MAX_TRACK = 64;
constexpr size_t MAX_NAME = 256;

glm::vec3 heading_dir(float h) { return {std::sin(h), 0.0f, std::cos(h)}; }

// 32-bit FNV-1a. The multiplication is meant to wrap, which is defined for unsigned numbers. It
// keeps the stop list down to one number in the fingerprint, however many stops there are.
uint32_t fnv1a(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Any non-empty value asks for a bake, even "0".
bool bake_asked() {
    const char* b = std::getenv("BAKE_HAMLETS");
    return b && *b;
}

// --- the plan file: little-endian, every count and number checked on reading
void put_u32(std::string& o, uint32_t v) { o.append(reinterpret_cast<const char*>(&v), 4); }
void put_f32(std::string& o, float v) { o.append(reinterpret_cast<const char*>(&v), 4); }
void put_str(std::string& o, const std::string& s) {
    put_u32(o, static_cast<uint32_t>(s.size()));
    o += s;
}
void put_v3(std::string& o, const glm::vec3& p) {
    put_f32(o, p.x);
    put_f32(o, p.y);
    put_f32(o, p.z);
}

bool finite3(const glm::vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

// --- inputs and fingerprint ---------------------------------------------------

std::string Hamlets::data_print(const Inputs& in) {
    // The ground enters the fingerprint as the number of heights and the sum of every 499th one,
    // which avoids walking the whole grid at each start.
    double sum = 0.0;
    size_t n = 0;
    if (in.terrain) {
        n = in.terrain->heights.size();
        for (size_t i = 0; i < n; i += 499)
            sum += in.terrain->heights[i];
    }
    std::string joined;
    for (const auto& s : in.stops)
        joined += s.first + "@" + std::to_string(static_cast<long long>(s.second)) + ";";
    // plan() compares this text with the one stored in the plan file, so a change of format,
    // stride or rounding here makes existing plan files stale. Stops count by name and whole
    // metres: 812.9 goes in as 812.
    return strf("v1|%zu|%.3f|%zu|%.2f|%.2f|%u", n, sum, in.road.size(), static_cast<double>(in.road_len),
                static_cast<double>(in.water_y), fnv1a(joined));
}

// The order of writes mirrors the reads in decode_plan, so a change of layout must be made in
// both, with a new VERSION to refuse older files. Camps are stored without name or distance, and
// what the build adds to a site is not stored at all.
std::string Hamlets::encode_plan(const std::string& print, const std::vector<Site>& v, const std::vector<Site>& c) {
    std::string o;
    put_u32(o, MAGIC);
    put_u32(o, VERSION);
    put_str(o, print);
    for (const auto* list : {&v, &c}) {
        // Camps joined from elsewhere (the biker camps) are found again every run.
        const auto stored = std::count_if(list->begin(), list->end(), [](const Site& s) { return !s.bikers; });
        // The count must leave out the same sites the loop below skips, or the reader would lose
        // its place in the bytes.
        put_u32(o, static_cast<uint32_t>(stored));
        for (const Site& s : *list) {
            if (s.bikers) continue;
            put_v3(o, s.centre);
            put_u32(o, static_cast<uint32_t>(s.track.size()));
            for (const glm::vec3& p : s.track)
                put_v3(o, p);
            put_f32(o, s.head);
            if (list == &v) {
                put_str(o, s.name);
                put_f32(o, s.dist);
            }
        }
    }
    return o;
}

// Sites are appended to v and c as they are read, so a fault late in the file leaves the earlier
// ones there. plan() therefore passes local lists and moves them into the members only after a
// true result.
bool Hamlets::decode_plan(const std::string& bytes, std::string& print, std::vector<Site>& v, std::vector<Site>& c,
                          std::string& why) {
    BinaryReader r(bytes);
    v.clear();
    c.clear();
    if (r.u32() != MAGIC || r.u32() != VERSION || !r.ok()) {
        why = "not a plan file";
        return false;
    }
    const uint32_t plen = r.u32();
    if (!r.ok() || plen > MAX_NAME) {
        why = "bad fingerprint";
        return false;
    }
    print = r.bytes(plen);
    auto read_list = [&](std::vector<Site>& out, bool village, size_t most) {
        const uint32_t n = r.u32();
        // The count is tested before the loop trusts it. The caps are the numbers plan() itself
        // stops at, and joined biker camps, which could exceed them, are never written.
        if (!r.ok() || n > most) {
            why = "bad site count";
            return false;
        }
        for (uint32_t i = 0; i < n; ++i) {
            Site s;
            s.centre = {r.f32(), r.f32(), r.f32()};
            const uint32_t tn = r.u32();
            // Tested before the resize, so a damaged count cannot ask for a huge vector. Two is
            // the least because a found track starts with two points at the road.
            if (!r.ok() || tn < 2 || tn > MAX_TRACK) {
                why = "a track of fewer than two points or too many";
                return false;
            }
            s.track.resize(tn);
            for (glm::vec3& p : s.track) {
                p = {r.f32(), r.f32(), r.f32()};
                if (!finite3(p)) {
                    why = "a track point is not a number";
                    return false;
                }
            }
            s.head = r.f32();
            if (village) {
                const uint32_t nl = r.u32();
                if (!r.ok() || nl == 0 || nl > MAX_NAME) {
                    why = "bad village name";
                    return false;
                }
                s.name = r.bytes(nl);
                s.dist = r.f32();
            }
            if (!r.ok()) {
                why = "cut short";
                return false;
            }
            // A camp's dist was not read and is still 0, so it passes here.
            if (!finite3(s.centre) || !std::isfinite(s.head) || !std::isfinite(s.dist)) {
                why = "a number that is not finite";
                return false;
            }
            out.push_back(std::move(s));
        }
        return true;
    };
    if (!read_list(v, true, VILLAGES) || !read_list(c, false, CAMPS)) return false;
    if (r.remaining() != 0) {
        why = "trailing bytes";
        return false;
    }
    return true;
}

// --- making the plan ------------------------------------------------------------

void Hamlets::plan(const Inputs& in) {
    // The site helpers read the ground, road and lake from _in, so it must be set before any
    // search. The terrain is held by pointer and has to outlive its use here.
    _in = in;
    // Neither reading nor searching draws from _rng, so later draws start from the same state
    // whichever way the plan was made.
    _rng.seed(SEED);
    villages.clear();
    camps.clear();
    from_file = false;
    if (!in.terrain || in.stops.empty() || in.road_len < 2000.0f) return;
    const std::string print = data_print(in);
    const bool bake = bake_asked();
    std::string bytes;
    // A bake ignores the existing file, so what it writes comes from a fresh search.
    if (!bake && Vfs::main().exists(PLAN_FILE)) {
        std::string stored, why;
        std::vector<Site> v, c;
        const bool read = Vfs::main().read(PLAN_FILE, bytes, 1u << 20);
        if (read && decode_plan(bytes, stored, v, c, why) && stored == print) {
            villages = std::move(v);
            camps = std::move(c);
            from_file = true;
            Log::info(strf("hamlets: %zu villages, %zu camps (from the baked plan)", villages.size(), camps.size()));
            return;
        }
        // After a good read an empty why means the decoding succeeded, so the fingerprint alone
        // differs: the file is stale, not damaged.
        if (read && why.empty() && stored != print)
            Log::warning("hamlets: data/hamlets_plan.bin was made from other data - searching again (bake it: "
                         "BAKE_HAMLETS=1)");
        else
            Log::warning("hamlets: data/hamlets_plan.bin is damaged (" + (why.empty() ? std::string("unreadable") : why) +
                         ") - searching again (bake it: BAKE_HAMLETS=1)");
    }

    // Villages at the named stops, at least 1.5 km apart.
    float last = -1.0e9f;
    // The 1500 m are measured from the last stop that got a village, so stops are expected in road
    // order. With a village at 2000 m, the next stop must lie at 3500 m or beyond. A stop where no
    // site is found leaves last alone and does not block the next one.
    for (const auto& stop : in.stops) {
        if (villages.size() >= static_cast<size_t>(VILLAGES)) break;
        if (!(stop.second > 700.0f && stop.second < in.road_len - 500.0f)) continue;
        if (stop.second < last + 1500.0f) continue;
        std::optional<Site> s;
        for (int k = 0; k <= 22 && !s; ++k) {
            // Tries the stop itself, then alternates behind and ahead in growing steps: 0, -55,
            // +55, -110, +110, up to 605 m either way. The integer division makes the pairs. The
            // village keeps the stop's own distance in dist, not the shifted one.
            const float off = static_cast<float>((k + 1) / 2) * 55.0f * (k % 2 ? -1.0f : 1.0f);
            s = _feel_out(stop.second + off, 16, 52, 21.0f, 6.5f);
        }
        if (!s) continue;
        s->name = stop.first;
        s->dist = stop.second;
        villages.push_back(std::move(*s));
        last = stop.second;
    }
    // Camps spread along the climb, clear of every village and camp.
    for (int k = 0; k < CAMPS; ++k) {
        // On a 10 km road the targets are 1840, 3540, 5240, 6940 and 8640 m. Each is searched up
        // to 560 m either way, nearest first, and one that finds no clear site is dropped, so
        // there may be fewer than CAMPS.
        const float target = in.road_len * (0.16f + 0.17f * k) + 240.0f;
        for (int k2 = 0; k2 <= 16; ++k2) {
            const float off = static_cast<float>((k2 + 1) / 2) * 70.0f * (k2 % 2 ? -1.0f : 1.0f);
            auto s = _feel_out(target + off, 6, 26, 8.0f, 3.2f);
            if (s && _clear_of_sites(s->centre, 120.0f)) {
                camps.push_back(std::move(*s));
                break;
            }
        }
    }
    std::string names;
    for (const Site& v : villages)
        names += (names.empty() ? "" : ", ") + v.name;
    Log::info(strf("hamlets: %zu villages (%s), %zu camps", villages.size(), names.c_str(), camps.size()));
    if (bake) {
        // Beside the world's other data files.
        std::string real = Vfs::main().real_path("data/heights.bin");
        const size_t slash = real.find_last_of('/');
        // A path without a slash gives no folder to write into. It is emptied, which skips the
        // write and leads to the warning.
        real = slash == std::string::npos ? std::string() : real.substr(0, slash + 1) + "hamlets_plan.bin";
        if (!real.empty() && Files::write_atomic(real, encode_plan(print, villages, camps)))
            Log::info("hamlets: baked " + real);
        else
            Log::warning("hamlets: could not write the village plan file " +
                         (real.empty() ? std::string(PLAN_FILE) : real));
    }
}

// --- site helpers -----------------------------------------------------------------

float Hamlets::_g(const glm::vec3& p) const { return _in.terrain ? _in.terrain->ground_at(p.x, p.z) : 0.0f; }

// Height difference over 25 samples: the centre, and twelve directions 30 degrees apart at half
// and at full radius.
float Hamlets::_relief(const glm::vec3& c, float r) const {
    float lo = _g(c), hi = lo;
    for (int k = 0; k < 12; ++k) {
        const float a = k * PI / 6.0f;
        for (float f : {0.5f, 1.0f}) {
            const float h = _g(c + glm::vec3(std::cos(a), 0.0f, std::sin(a)) * (f * r));
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    }
    return hi - lo;
}

// With no terrain or no road found, the huge distance counts as far from the road, so the
// clearance tests pass.
float Hamlets::_road_gap(const glm::vec3& p) const {
    if (!_in.terrain) return 1.0e9f;
    auto n = _in.terrain->nearest_road(p.x, p.z);
    return n ? n->dist : 1.0e9f;
}

// Height alone is not enough: low ground more than 1500 m from the lake's centre counts as dry.
// Near the lake, a level of 1943 makes everything below 1946 wet.
bool Hamlets::_wet(const glm::vec3& p, float level) const {
    return p.y < level + 3.0f && glm::length(glm::vec2(p.x, p.z) - _in.lake_centre) < 1500.0f;
}

bool Hamlets::_clear_of_sites(const glm::vec3& p, float gap) const {
    for (const auto* list : {&villages, &camps})
        for (const Site& s : *list)
            if (glm::distance(s.centre, p) < gap) return false;
    return true;
}

// Walks a track away from the road in STEP lengths, taking the cheapest heading each time and
// never going back on a step. It tries the left of the road direction first, then the right, and
// returns the first site that fits. Empty means no road point, no usable direction or no site on
// either side.
std::optional<Hamlets::Site> Hamlets::_feel_out(float dist, int min_steps, int max_steps, float patch,
                                                float relief) const {
    if (!_in.road_at || !_in.terrain) return std::nullopt;
    auto rd = _in.road_at(dist);
    if (!rd) return std::nullopt;
    const glm::vec3 rp = rd->first;
    glm::vec3 dir = rd->second;
    dir.y = 0.0f;
    if (glm::length(dir) < 1e-5f) return std::nullopt;
    dir = glm::normalize(dir);
    const float w = _in.water_y;
    const float cut = _in.terrain->road_cut;
    for (float side : {1.0f, -1.0f}) {
        const glm::vec3 out = glm::vec3(dir.z, 0.0f, -dir.x) * side;
        glm::vec3 p0 = rp + 3.2f * out;
        p0.y = _in.terrain->height_at(p0.x, p0.z);
        glm::vec3 p1 = rp + (cut + 0.5f) * out;
        p1.y = _g(p1);
        // The two starting points are the road edge and the ground just past the road cut. More
        // than 3 m between their heights rules this side out.
        if (std::fabs(p0.y - p1.y) > 3.0f) continue;
        std::vector<glm::vec3> track{p0, p1};
        float heading = std::atan2(out.x, out.z);
        bool done = false;
        for (int n = 0; n < max_steps && !done; ++n) {
            const glm::vec3 here = track.back();
            const float here_gap = _road_gap(here);
            float best = 1e30f, best_h = 0.0f;
            glm::vec3 best_c(0.0f);
            // Nineteen headings, 10 degrees apart, from a right angle on one side to a right angle
            // on the other; k = 9 goes straight on.
            for (int k = 0; k <= 18; ++k) {
                const float turn = (-90.0f + 10.0f * k) * PI / 180.0f;
                const float h = heading + turn;
                glm::vec3 c = here + heading_dir(h) * STEP;
                c.y = _g(c);
                // Over a 7 m step, MAX_GRADE allows a rise or fall of 2.1 m.
                const float grade = std::fabs(c.y - here.y) / STEP;
                if (grade > MAX_GRADE || _wet(c, w)) continue;
                const float gap = (n >= 1 || n > 3) ? _road_gap(c) : 0.0f;
                // The first step is exempt because it starts beside the road. The next seven must
                // stay 5 m clear of the cut and later ones 14 m, which keeps the track from
                // running back along the road.
                if (n >= 1 && gap < cut + (n <= 7 ? 5.0f : 14.0f)) continue;
                const glm::vec3 left = c + heading_dir(h + PI / 2.0f) * 3.0f;
                // Sideways slope, sampled 3 m to the left of the new point; 0.75 allows 2.25 m of
                // difference.
                const float cross = std::fabs(_g(left) - c.y) / 3.0f;
                if (cross > 0.75f) continue;
                // Climbing weighs most: a full right-angle turn costs about 0.35, roughly the same
                // as a grade of 0.115. From the fifth step on, getting farther from the road earns
                // 0.25, so a cost can be negative.
                float cost = 3.0f * grade + cross + 0.22f * std::fabs(turn);
                if (n > 3 && gap > here_gap) cost -= 0.25f;
                if (cost < best) {
                    best = cost;
                    best_c = c;
                    best_h = h;
                }
            }
            // best still has its starting value, so no heading passed the tests. This side is a
            // dead end and the loop moves on to the other.
            if (best > 1e29f) break;
            track.push_back(best_c);
            heading = best_h;
            // Once the track is long enough, every further step tests the ground ahead. The centre
            // lies 0.8 of the patch radius past the track's end, 16.8 m for a village's 21 m. The
            // patch must be level, clear of the road and dry with a metre to spare, and the last
            // stretch less steep than 0.3.
            if (n + 1 >= min_steps) {
                glm::vec3 centre = best_c + heading_dir(heading) * (0.8f * patch);
                centre.y = _g(centre);
                if (_relief(centre, patch) < relief && _road_gap(centre) > patch + cut + 16.0f &&
                    !_wet(centre, w + 1.0f) && std::fabs(centre.y - best_c.y) / (0.8f * patch) < 0.3f) {
                    // The centre closes the track, so the last track point and the site's centre
                    // are the same. head stays the heading of the last full step.
                    track.push_back(centre);
                    Site s;
                    s.centre = centre;
                    s.track = std::move(track);
                    s.head = heading;
                    return s;
                }
            }
        }
    }
    return std::nullopt;
}

// --- what others keep clear of --------------------------------------------------

std::vector<glm::vec2> Hamlets::keep_outs() const {
    std::vector<glm::vec2> out;
    for (const Site& v : villages) {
        // Bare points without a radius, so the caller chooses the clearance. The ring of six at 15
        // m gives a village width, while camps get their centre alone. Taking every second or
        // third track point leaves about 14 or 21 m between them along the stepped part.
        out.push_back({v.centre.x, v.centre.z});
        for (int k = 0; k < 6; ++k) {
            const float a = k * PI / 3.0f;
            out.push_back({v.centre.x + 15.0f * std::cos(a), v.centre.z + 15.0f * std::sin(a)});
        }
        for (size_t i = 0; i < v.track.size(); i += 2)
            out.push_back({v.track[i].x, v.track[i].z});
    }
    for (const Site& c : camps) {
        out.push_back({c.centre.x, c.centre.z});
        for (size_t i = 0; i < c.track.size(); i += 3)
            out.push_back({c.track[i].x, c.track[i].z});
    }
    return out;
}

// Not world points: x and z fill the first two components, and the third is 95 for every village.
// Camps are left out.
std::vector<glm::vec3> Hamlets::fields() const {
    std::vector<glm::vec3> out;
    for (const Site& v : villages)
        out.push_back({v.centre.x, v.centre.z, 95.0f});
    return out;
}

} // namespace hv
