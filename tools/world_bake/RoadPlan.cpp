/*
 * Lays out the climb by trial: for a run of random streams it traces the stage table at about a
 * metre a point, bisects the length of the switchback legs until the road is as long as wanted,
 * then turns and scales the trace so it ends at the goal. The first layout that passes the checks
 * is resampled into main, which gets its heights from the climb profile. Mall Road comes last,
 * because it starts at main's final section and height. Both roads then pass through finish_line,
 * which derives tangents, radii, widths and camber from positions and distances already filled in.
 */
#include "RoadPlan.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Rng.h"

namespace hv {

using namespace WorldGeo;

namespace {

// Whole turns are taken off until the angle lies in -pi..pi, so the difference of two headings is
// the short way round: 3.5 becomes about -2.78.
double wrap(double a) {
    while (a > M_PI)
        a -= 2 * M_PI;
    while (a < -M_PI)
        a += 2 * M_PI;
    return a;
}

double bearing(V2 from, V2 to) { return std::atan2(to.z - from.z, to.x - from.x); }

// One stretch of the climb: either a winding run toward a point, or a flight of
// switchbacks up a slope, as the real road does below Jeolikote and near the lake.
struct Stage {
    // A winding run steers to this point and tries to end there; a flight of switchbacks takes no
    // more than its general heading from it.
    V2 target;
    bool zig;
    int n;         // bends (winding) or hairpins (switchbacks)
    double wander; // how far a bend may stray from the target's bearing, radians
    // Bend radii of a winding run in metres; they stay zero for switchbacks, which draw their own.
    double rmin, rmax;
    double wind; // road length per metre of straight line
};

const Stage STAGES[] = {
    {{18250, 17650}, false, 8, 0.45, 140, 380, 1.08}, // up the river valley to Ranibagh
    {{17500, 16100}, false, 18, 1.0, 45, 160, 1.7},   {{16700, 15000}, true, 4, 0, 0, 0, 0},
    {{15200, 13700}, false, 20, 1.0, 40, 150, 1.7},   {{14000, 12500}, true, 5, 0, 0, 0, 0},
    {{12400, 11300}, false, 20, 1.0, 40, 150, 1.7},   {{11300, 10000}, true, 4, 0, 0, 0, 0},
    {{10500, 9100}, false, 12, 0.9, 45, 160, 1.6},    {{9900, 8300}, true, 4, 0, 0, 0, 0},
    {{9750, 7700}, false, 3, 0.4, 90, 250, 1.2},      {{TALLITAL_X, TALLITAL_Z}, false, 3, 0.15, 120, 300, 1.05},
};

} // namespace

// The generator is seeded from the stream alone, so the same leg_scale and stream give the same
// trace again. The bisection in build depends on that.
RoadPlan::Trace RoadPlan::trace(double leg_scale, uint64_t stream) const {
    Trace t;
    Rng rng(SEED, stream * 2 + 1);
    V2 pos{KATHGODAM_X, KATHGODAM_Z};
    double th = bearing(pos, STAGES[0].target);
    t.pts.push_back(pos);
    t.hairpin.push_back(0);
    auto run = [&](double length, double curv, bool hp) {
        // The step is stretched to fit a whole number of points: 10.4 m becomes 10 steps of 1.04
        // m. Point indices can therefore stand for metres in the checks below.
        int n = std::max(1, (int)std::lround(length));
        double ds = length / n;
        for (int i = 0; i < n; ++i) {
            th += curv * ds;
            pos = pos + V2{std::cos(th), std::sin(th)} * ds;
            t.pts.push_back(pos);
            t.hairpin.push_back(hp ? 1 : 0);
        }
    };
    // Length r * |turn| at curvature 1 / r changes the heading by exactly the turn asked for: -0.2
    // at radius 45 is 9 m curving the negative way.
    auto arc = [&](double turn, double r, bool hp) {
        if (std::fabs(turn) < 1e-6) return;
        run(r * std::fabs(turn), (turn > 0 ? 1.0 : -1.0) / r, hp);
    };
    // Points laid so far, by 40 m cell, to keep a new stretch clear of the old ones.
    std::map<long long, std::vector<size_t>> grid;
    auto key = [](V2 p) { return (long long)std::floor(p.x / 40.0) * 1000003LL + (long long)std::floor(p.z / 40.0); };
    auto clear = [&](size_t from) {
        // The grid holds earlier stages only, so the new stretch is compared with itself
        // separately. Pairs within 160 points are skipped, since neighbours along the road are
        // close by nature.
        for (size_t i = from; i < t.pts.size(); i += 4) {
            long long k = key(t.pts[i]);
            for (long long a = -1; a <= 1; ++a)
                for (long long b = -1; b <= 1; ++b) {
                    auto it = grid.find(k + a * 1000003LL + b);
                    if (it == grid.end()) continue;
                    for (size_t j : it->second)
                        if (i > j + 160 && len(t.pts[i] - t.pts[j]) < 45.0) return false;
                }
            // Within the new stretch itself.
            for (size_t j = from; j + 160 < i; j += 4)
                if (len(t.pts[i] - t.pts[j]) < 45.0) return false;
        }
        return true;
    };
    for (const Stage& s : STAGES) {
        V2 pos0 = pos;
        double th0 = th;
        size_t from = t.pts.size();
        // Position, heading and points are rewound for each attempt but the generator is not, so
        // every attempt draws a new shape. If all 40 fail the last one stays, and build's
        // clearance check decides on the whole layout.
        for (int attempt = 0; attempt < 40; ++attempt) {
            pos = pos0;
            th = th0;
            t.pts.resize(from);
            t.hairpin.resize(from);
            if (!s.zig) {
                for (int j = 0; j < s.n; ++j) {
                    double e = wrap(bearing(pos, s.target) - th);
                    // Most of the heading error is corrected and a random stray added: an error of
                    // 0.5 with wander 1.0 and a draw of 0.6 turns 0.45 + 0.6 = 1.05 radians.
                    double turn = clamp(0.9 * e + s.wander * rng.randf_range(-1, 1), -1.35, 1.35);
                    double r = rng.randf_range(s.rmin, s.rmax);
                    arc(turn, r, false);
                    double d = len(s.target - pos);
                    // The winding distance still to go is shared among the bends left, less the
                    // arc just laid: 1000 m at wind 1.7 with 10 bends left gives 170 m, and a 50 m
                    // arc leaves 120 m. The inner max keeps the upper limit from dropping below 12
                    // close to the target.
                    double straight =
                        clamp(d * s.wind / (s.n - j) - r * std::fabs(turn), 12.0, std::max(12.0, 0.6 * d));
                    if (j == s.n - 1 || len(s.target - pos) < 350.0) {
                        // The last bend of a run points at the target, so the straight ends there.
                        arc(wrap(bearing(pos, s.target) - th), 60, false);
                        // Measured again because the closing arc has moved pos. Should the
                        // straight still miss by a metre or more, the next bend, if one is left,
                        // steers in from there.
                        straight = len(s.target - pos);
                    }
                    run(straight, 0, false);
                    if (len(s.target - pos) < 1.0) break;
                }
            } else {
                // The flight climbs on from the way the road came in, so it never folds back over it.
                double base = th + 0.5 * wrap(bearing(pos, s.target) - th);
                double side = rng.randf() < 0.5 ? -1.0 : 1.0;
                // Legs run 1.2 radians to either side of base. A hairpin turns 0.2 + 2.0 + 0.2 =
                // 2.4, which carries the heading from one side exactly to the other; changing one
                // of these numbers alone would make the flight drift round.
                arc(wrap(base + side * 1.2 - th), 70, false);
                for (int j = 0; j <= s.n; ++j) {
                    // This is the one place leg_scale acts, so build adjusts the road's length
                    // here and leaves the bend radii alone.
                    run(leg_scale * rng.randf_range(220, 420), 0, false);
                    double r = rng.randf_range(12.5, 17.0);
                    if (j < s.n) {
                        // Ease in and out of the hairpin so the bend radius grows smoothly.
                        arc(-side * 0.2, r * 3, false);
                        // Only the tight middle arc is flagged, so the easing arcs and legs keep
                        // neighbouring hairpins apart as separate runs of flags.
                        arc(-side * 2.0, r, true);
                        arc(-side * 0.2, r * 3, false);
                        side = -side;
                    }
                }
            }
            if (clear(from)) break;
        }
        // Entered after the check, so that a stage is not tested against its own points through
        // the grid.
        for (size_t i = from; i < t.pts.size(); i += 4)
            grid[key(t.pts[i])].push_back(i);
    }
    return t;
}

// Nearest approach of two parts of a line that lie more than `apart` metres from
// each other along it.
static double self_clearance(const std::vector<V2>& pts, double apart) {
    // Pairs in the same or touching cells are measured; if there are none the result stays 1e9,
    // which passes the caller's minimum.
    const double cell = 40.0;
    std::vector<V2> p;
    std::vector<double> along;
    for (size_t i = 0; i < pts.size(); i += 4) {
        p.push_back(pts[i]);
        // The point index stands for distance along the line. The caller has already scaled the
        // points by 0.85 to 1.15, so 160 here means roughly 136 to 184 m.
        along.push_back((double)i);
    }
    std::map<long long, std::vector<size_t>> grid;
    auto key = [&](long long cx, long long cz) { return cx * 1000003LL + cz; };
    for (size_t i = 0; i < p.size(); ++i)
        grid[key((long long)std::floor(p[i].x / cell), (long long)std::floor(p[i].z / cell))].push_back(i);
    double best = 1e9;
    for (size_t i = 0; i < p.size(); ++i) {
        long long cx = (long long)std::floor(p[i].x / cell), cz = (long long)std::floor(p[i].z / cell);
        for (long long a = cx - 1; a <= cx + 1; ++a)
            for (long long b = cz - 1; b <= cz + 1; ++b) {
                auto it = grid.find(key(a, b));
                if (it == grid.end()) continue;
                for (size_t j : it->second)
                    if (along[j] - along[i] > apart) best = std::min(best, len(p[i] - p[j]));
            }
    }
    return best;
}

// Returns false when no stream gives a usable layout. The main road must be built before the mall,
// which reads its last section.
bool RoadPlan::build() {
    V2 k0{KATHGODAM_X, KATHGODAM_Z}, goal{TALLITAL_X, TALLITAL_Z};
    // The first layout of the seed whose stretches keep well clear of each other wins.
    for (uint64_t stream = 77; stream < 140; ++stream) {
        // Finds the scale and rotation about the start that bring the trace's end onto the goal;
        // the trace comes back untransformed.
        auto solve = [&](double leg, double& scale, double& rot) {
            Trace t = trace(leg, stream);
            V2 end = t.pts.back() - k0, want = goal - k0;
            scale = len(want) / len(end);
            rot = wrap(std::atan2(want.z, want.x) - std::atan2(end.z, end.x));
            return t;
        };
        auto length_of = [&](double leg) {
            double s, r;
            Trace t = solve(leg, s, r);
            return (double)(t.pts.size() - 1) * s; // a metre a step before scaling
        };
        double lo = 0.3, hi = 4.0;
        // Bisection needs the wanted length between the two ends, so a stream that cannot bracket
        // it is passed over.
        if (length_of(lo) > TARGET_LENGTH || length_of(hi) < TARGET_LENGTH) continue;
        for (int it = 0; it < 40; ++it) {
            double mid = 0.5 * (lo + hi);
            if (length_of(mid) < TARGET_LENGTH)
                lo = mid;
            else
                hi = mid;
        }
        double s, rot;
        Trace t = solve(0.5 * (lo + hi), s, rot);
        // Keeps the scaled bends close to the traced ones: a 12.5 m hairpin shrinks to no less
        // than about 10.6 m.
        if (s < 0.85 || s > 1.15) continue;
        double c = std::cos(rot), sn = std::sin(rot);
        for (V2& p : t.pts) {
            V2 d = p - k0;
            p = k0 + V2{c * d.x - sn * d.z, sn * d.x + c * d.z} * s;
        }
        t.pts.back() = goal;
        bool inside = true;
        for (const V2& p : t.pts)
            inside &= p.x > 200 && p.x < WORLD_W - 200 && p.z > 200 && p.z < WORLD_D - 200;
        // Checked after scaling, so the 45 is in metres of the finished road.
        if (!inside || self_clearance(t.pts, 160.0) < 45.0) continue;
        build_main(t, s);
        build_mall();
        return main.sec.size() > 1000 && mall.sec.size() > 100;
    }
    return false;
}

// Needs _length and the table from make_weights; without the table it returns the starting height.
// Heights at the interval ends are met exactly, and between them the rise follows the share of
// weight passed: half the weight between 3000 and 15400 gives 612 + 294 = 906.
double RoadPlan::profile_height(double d) const {
    // The designed climb: nearly level along the valley to Ranibagh, then steady
    // with easier grades through the hairpins and a level run into Tallital. Each
    // interval's rise is shared out by a slowly varying weight, metre by metre.
    const double kd[] = {0, 3000, 15400, _length - 1500, _length};
    const double ky[] = {KATHGODAM_Y, 612, 1200, 1944.2, 1946.0};
    if (_cumw.size() < 2) return ky[0];
    d = clamp(d, 0, _length);
    auto cum = [&](double s) {
        // Stopping just short of the last entry keeps i + 1 inside the table.
        double f = clamp(s, 0, (double)_cumw.size() - 1.001);
        size_t i = (size_t)f;
        return lerp(_cumw[i], _cumw[i + 1], f - i);
    };
    for (int k = 0; k < 4; ++k) {
        if (d > kd[k + 1] && k < 3) continue;
        double total = cum(kd[k + 1]) - cum(kd[k]);
        if (total <= 0) return ky[k];
        return ky[k] + (ky[k + 1] - ky[k]) * (cum(d) - cum(kd[k])) / total;
    }
    return ky[4];
}

// Reads _length and _hairpin_mid, so both must be set first. Entry s is the summed weight of the
// first s metres.
void RoadPlan::make_weights() {
    size_t n = (size_t)std::ceil(_length) + 2;
    _cumw.assign(n, 0.0);
    std::vector<char> eased(n, 0);
    for (double m : _hairpin_mid)
        for (long s = (long)(m - 60); s <= (long)(m + 60); ++s)
            if (s >= 0 && s < (long)n) eased[s] = 1;
    for (size_t s = 1; s < n; ++s) {
        double x = s - 0.5;
        double w = 1.0 + 0.42 * std::sin(2 * M_PI * x / 1700 + 0.7) + 0.22 * std::sin(2 * M_PI * x / 610 + 2.0);
        if (eased[s]) w *= 0.6;
        // The two waves bring w down to 0.36 at the lowest, or 0.216 where eased. The floor of
        // 0.25 keeps the sum rising by a useful amount every metre.
        _cumw[s] = _cumw[s - 1] + std::max(w, 0.25);
    }
}

// Walks the line at a fixed step, carrying leftover length over each vertex: with step 4 and
// segments of 3 m, the first sample falls 1 m into the second segment. The points must not be
// empty. The true end is always kept, either appended as a shorter last step or, within 0.5 m, put
// in place of the last sample.
static std::vector<V2> resample(const std::vector<V2>& pts, double step, const std::vector<char>* flags_in,
                                std::vector<char>* flags_out) {
    std::vector<V2> out{pts.front()};
    if (flags_out) flags_out->push_back(flags_in ? (*flags_in)[0] : 0);
    double carry = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
        V2 a = pts[i - 1], b = pts[i];
        double l = len(b - a);
        double at = step - carry;
        while (at <= l) {
            out.push_back(a + (b - a) * (at / l));
            if (flags_out) flags_out->push_back(flags_in ? (*flags_in)[i] : 0);
            at += step;
        }
        carry = l - (at - step);
    }
    if (len(out.back() - pts.back()) > 0.5) {
        out.push_back(pts.back());
        if (flags_out) flags_out->push_back(0);
    } else {
        out.back() = pts.back();
    }
    return out;
}

void RoadPlan::build_main(const Trace& t, double) {
    std::vector<char> flags;
    std::vector<V2> pts = resample(t.pts, ROAD_STEP, &t.hairpin, &flags);
    main = RoadLine{"main", 7.0, {}};
    main.sec.resize(pts.size());
    double d = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i) d += len(pts[i] - pts[i - 1]);
        main.sec[i].x = pts[i].x;
        main.sec[i].z = pts[i].z;
        main.sec[i].dist = d;
    }
    // Measured along the resampled points, so it equals the last section's dist and the profile
    // reaches its top height exactly there.
    _length = d;
    hairpins.clear();
    _hairpin_mid.clear();
    for (size_t i = 0; i < flags.size(); ++i) {
        if (!flags[i] || (i && flags[i - 1])) continue;
        size_t j = i;
        while (j + 1 < flags.size() && flags[j + 1])
            ++j;
        hairpins.push_back({(int)i, (int)j, false});
        _hairpin_mid.push_back(0.5 * (main.sec[i].dist + main.sec[j].dist));
    }
    // Must follow the hairpin search and _length, and come before the heights, which read the
    // table it fills.
    make_weights();
    for (auto& s : main.sec)
        s.y = profile_height(s.dist);
    finish_line(main, 3.5, flags);
    for (auto& h : hairpins) {
        // Summing curvature rather than radius lets the tight sections decide the side; a nearly
        // straight one adds only 0.0002. The radii exist only after finish_line.
        double k = 0;
        for (int i = h.first; i <= h.last; ++i)
            k += 1.0 / main.sec[i].radius;
        h.turns_left = k < 0;
    }
}

void RoadPlan::build_mall() {
    // From the end of the climb at Tallital along the south-west shore to Mallital,
    // a little back from the water.
    std::vector<V2> raw;
    V2 c{LAKE_CX, LAKE_CZ};
    // Moves a shore point 38 m outward on the ray from the lake's centre: 400 m from the centre
    // becomes 438 m.
    auto off_shore = [&](double phi) {
        V2 s = lake_shore(phi);
        double l = len(s - c);
        return c + (s - c) * ((l + 38.0) / l);
    };
    V2 start = {main.sec.back().x, main.sec.back().z};
    V2 first = off_shore(-0.32);
    for (int i = 0; i <= 100; ++i)
        raw.push_back(start + (first - start) * (i / 100.0));
    for (double phi = -0.32; phi > -2.95; phi -= 0.0005)
        raw.push_back(off_shore(phi));
    // The raw points are spaced by fraction and by angle, so they are evened out to a metre first;
    // otherwise the window below would not cover a fixed length.
    std::vector<V2> even = resample(raw, 1.0, nullptr, nullptr);
    // A moving average over 31 m takes the corner out of the join at Tallital.
    std::vector<V2> smooth = even;
    for (size_t i = 0; i < even.size(); ++i) {
        // The window shrinks toward both ends, to nothing at the end points, so the road still
        // starts exactly where the main road stops.
        int w = (int)std::min<size_t>({15, i, even.size() - 1 - i});
        V2 acc{0, 0};
        for (int k = -w; k <= w; ++k)
            acc = acc + even[i + k];
        smooth[i] = acc * (1.0 / (2 * w + 1));
    }
    std::vector<V2> pts = resample(smooth, ROAD_STEP, nullptr, nullptr);
    mall = RoadLine{"mall", 6.0, {}};
    mall.sec.resize(pts.size());
    double d = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i) d += len(pts[i] - pts[i - 1]);
        auto& s = mall.sec[i];
        s.x = pts[i].x;
        s.z = pts[i].z;
        s.dist = d;
        double lake_side = WATER_Y + 2.4 + 0.5 * std::sin(d / 230.0);
        // Starts at the main road's final height and eases to the lakeside level over the first
        // 120 m, so there is no step at the join.
        s.y = lerp(main.sec.back().y, lake_side, smoothstep(0, 120, d));
    }
    finish_line(mall, 3.0, std::vector<char>(pts.size(), 0));
}

// Expects x, z and dist to be filled and one flag per section; y is left alone. The passes build
// on each other: curvature needs the tangents, and the edge heights need radius and width.
void RoadPlan::finish_line(RoadLine& line, double half_width, const std::vector<char>& hairpin_flags) {
    auto& s = line.sec;
    size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        size_t a = i ? i - 1 : 0, b = std::min(i + 1, n - 1);
        V2 t = norm(V2{s[b].x - s[a].x, s[b].z - s[a].z});
        s[i].tx = t.x;
        s[i].tz = t.z;
    }
    std::vector<double> kappa(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        size_t a = i ? i - 1 : 0, b = std::min(i + 1, n - 1);
        double dd = s[b].dist - s[a].dist;
        if (dd <= 0) continue;
        // Without wrap, a heading passing from 3.1 to -3.1 would count as a turn of -6.2 instead
        // of about 0.08.
        kappa[i] = wrap(std::atan2(s[b].tz, s[b].tx) - std::atan2(s[a].tz, s[a].tx)) / dd;
    }
    std::vector<double> wide(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        double k = 0;
        int cnt = 0;
        for (int j = -2; j <= 2; ++j) {
            long m = (long)i + j;
            if (m < 0 || m >= (long)n) continue;
            k += kappa[m];
            ++cnt;
        }
        k /= cnt;
        // The sign carries the side, positive for a right bend, and the size is held between 1 and
        // MAX_RADIUS, so a straight has a finite radius and callers can divide by it.
        double r = std::fabs(k) < 1.0 / MAX_RADIUS ? MAX_RADIUS : std::min(MAX_RADIUS, 1.0 / std::fabs(k));
        s[i].radius = (k < 0 ? -1.0 : 1.0) * std::max(r, 1.0);
        // Hairpins are widened so a bus can swing round them.
        for (int j = -10; j <= 10; ++j) {
            long m = (long)i + j;
            // Full widening inside a hairpin fades over ten sections to 1 - 10/11, about 0.09, so
            // the edge has no sudden jog.
            if (m >= 0 && m < (long)n && hairpin_flags[m]) wide[i] = std::max(wide[i], 1.0 - std::fabs(j) / 11.0);
        }
    }
    std::vector<double> el(n), er(n);
    for (size_t i = 0; i < n; ++i) {
        s[i].hl = s[i].hr = half_width + 1.0 * wide[i];
        double r = s[i].radius, ar = std::fabs(r);
        if (ar > 450) {
            el[i] = er[i] = -0.02 * half_width; // crown
        } else {
            // Tighter bends tilt more, within limits: radius 300 gives 0.03, which lifts or lowers
            // an edge 3.5 m out by about 0.1 m.
            double bank = clamp(9.0 / ar, 0.02, 0.07);
            double outer = bank * s[i].hl, inner = -bank * s[i].hr;
            el[i] = r > 0 ? outer : inner; // a right bend's outside is its left edge
            er[i] = r > 0 ? inner : outer;
        }
    }
    // Averaging up to 13 sections turns the jump between crown and bank into a ramp. It reads el
    // and er, not the sections, so smoothed values do not feed back in.
    for (size_t i = 0; i < n; ++i) {
        double a = 0, b = 0;
        int cnt = 0;
        for (int j = -6; j <= 6; ++j) {
            long m = (long)i + j;
            if (m < 0 || m >= (long)n) continue;
            a += el[m];
            b += er[m];
            ++cnt;
        }
        s[i].el = a / cnt;
        s[i].er = b / cnt;
    }
}

} // namespace hv
