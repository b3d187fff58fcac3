#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/CellTable.h"
#include "engine/core/Rng.h"

using namespace hv;

namespace {

using Table = CellTable<3>;
using Model = std::map<std::pair<int, int>, std::vector<float>>;

std::vector<float> floats_of(Table::Floats f) { return std::vector<float>(f.begin(), f.end()); }

// Everything the table holds, cell by cell in its own order.
Model contents(const Table& t) {
    Model m;
    for (const Table::Cell& c : t) {
        EXPECT_FALSE(c.floats.empty()) << "an empty cell is kept at " << c.x << ", " << c.z;
        m[{c.x, c.z}] = floats_of(c.floats);
    }
    return m;
}

// The table against what a map of lists would hold: every cell, its key, its
// floats in order, the cells in (x, z) order, and the cells round each one.
void expect_same(const Table& t, const Model& want, const std::string& when) {
    SCOPED_TRACE(when);
    std::vector<std::pair<int, int>> keys;
    for (const Table::Cell& c : t)
        keys.push_back({c.x, c.z});
    std::vector<std::pair<int, int>> want_keys;
    size_t records = 0;
    for (const auto& [k, v] : want) {
        want_keys.push_back(k);
        records += v.size() / 3;
    }
    EXPECT_EQ(keys, want_keys);
    EXPECT_EQ(contents(t), want);
    EXPECT_EQ(t.size(), want.size());
    EXPECT_EQ(t.records(), records);
    EXPECT_EQ(t.empty(), want.empty());
    for (const auto& [k, v] : want)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz) {
                // The cells round the ends of int would wrap: only those inside.
                if ((dx > 0 && k.first == INT_MAX) || (dx < 0 && k.first == INT_MIN)) continue;
                if ((dz > 0 && k.second == INT_MAX) || (dz < 0 && k.second == INT_MIN)) continue;
                const std::pair<int, int> n{k.first + dx, k.second + dz};
                const auto it = want.find(n);
                EXPECT_EQ(floats_of(t.find(n.first, n.second)), it == want.end() ? std::vector<float>() : it->second)
                    << "cell " << n.first << ", " << n.second;
            }
}

} // namespace

// Cells filled out of order, across the signs and out to the ends of int, some
// records before the table is frozen and some after, in two visits to a cell.
TEST(CellTable, KeepsEachCellsRecordsInTheOrderTheyCame) {
    struct Add {
        int x, z;
        float a;
    } const first[] = {{3, 4, 1},
                       {-1, 0, 2},
                       {0, -1, 3},
                       {3, 4, 4},
                       {-1, -1, 5},
                       {0, 0, 6},
                       {INT_MIN, INT_MAX, 7},
                       {INT_MAX, INT_MIN, 8},
                       {-1, 0, 9},
                       {1, -2, 10}},
            second[] = {{0, 0, 11}, {-20, 7, 12}, {3, 4, 13}, {INT_MIN, INT_MIN, 14}, {-1, 0, 15}, {2, -2, 16}};
    for (bool read_between : {false, true}) {
        Table t;
        Model want;
        auto add = [&](const Add& a) {
            t.add(a.x, a.z, {a.a, -a.a, 0.5f * a.a});
            auto& v = want[{a.x, a.z}];
            v.insert(v.end(), {a.a, -a.a, 0.5f * a.a});
            if (read_between) expect_same(t, want, "read after " + std::to_string(a.a));
        };
        for (const Add& a : first)
            add(a);
        expect_same(t, want, "before freezing");
        t.freeze();
        expect_same(t, want, "frozen");
        for (const Add& a : second)
            add(a);
        expect_same(t, want, "added after freezing");
        t.freeze();
        expect_same(t, want, "frozen again");
    }
    // A forest's worth at once: many records to a cell, all waiting together.
    Table t;
    Model want;
    for (int i = 0; i < 400; ++i) {
        const int x = (i * 7) % 5 - 2, z = -(i % 3);
        t.add(x, z, {float(i), 0.0f, 1.0f});
        auto& v = want[{x, z}];
        v.insert(v.end(), {float(i), 0.0f, 1.0f});
    }
    t.freeze();
    expect_same(t, want, "a build's worth");
}

TEST(CellTable, EraseTakesOutWhatItPicksAndTheCellsLeftEmpty) {
    struct Case {
        const char* what;
        bool (*gone)(int x, int z, const float* r);
        size_t erased;
    } const cases[] = {
        {"nothing", [](int, int, const float*) { return false; }, 0},
        {"one record amid its cell's", [](int, int, const float* r) { return r[0] == 2.0f; }, 1},
        {"a whole cell", [](int x, int z, const float*) { return x == -1 && z == -3; }, 2},
        {"the first of each cell", [](int, int, const float* r) { return r[1] == 0.0f; }, 3},
        {"everything", [](int, int, const float*) { return true; }, 6},
    };
    for (const Case& c : cases) {
        Table t;
        Model want;
        // x, z, record number: three cells, the middle one kept for last.
        const int fill[][3] = {{4, 0, 1}, {-1, -3, 4}, {4, 0, 2}, {0, 2, 6}, {-1, -3, 5}, {4, 0, 3}};
        for (const auto& f : fill) {
            const float r[3] = {float(f[2]), f[2] == 1 || f[2] == 4 || f[2] == 6 ? 0.0f : 1.0f, 0.25f};
            t.add(f[0], f[1], r, 3);
        }
        t.freeze();
        for (const Table::Cell& cell : t)
            for (size_t i = 0; i < cell.floats.size(); i += 3)
                if (!c.gone(cell.x, cell.z, cell.floats.data() + i)) {
                    auto& v = want[{cell.x, cell.z}];
                    v.insert(v.end(), cell.floats.data() + i, cell.floats.data() + i + 3);
                }
        EXPECT_EQ(t.erase_if(c.gone), c.erased) << c.what;
        expect_same(t, want, c.what);
        // A cell dropped and a cell kept both take records again, after the ones left.
        t.add(-1, -3, {7.0f, 7.0f, 7.0f});
        t.add(4, 0, {8.0f, 8.0f, 8.0f});
        auto& dropped = want[{-1, -3}];
        dropped.insert(dropped.end(), {7.0f, 7.0f, 7.0f});
        auto& kept = want[{4, 0}];
        kept.insert(kept.end(), {8.0f, 8.0f, 8.0f});
        expect_same(t, want, std::string(c.what) + ", then added to");
    }
}

// The world takes the forest's table over by moving it; the forest's own
// cleared table must read as empty and fill again.
TEST(CellTable, MovedAndClearedTablesStartAgainEmpty) {
    Table forest;
    forest.add(-2, 5, {1.0f, 2.0f, 3.0f});
    forest.add(7, 7, {4.0f, 5.0f, 6.0f}); // still waiting when it moves
    Table world = std::move(forest);
    forest.clear();
    expect_same(world, {{{-2, 5}, {1.0f, 2.0f, 3.0f}}, {{7, 7}, {4.0f, 5.0f, 6.0f}}}, "the taker");
    expect_same(forest, {}, "the cleared one");
    forest.add(0, 0, {9.0f, 9.0f, 9.0f});
    expect_same(forest, {{{0, 0}, {9.0f, 9.0f, 9.0f}}}, "filled again");
    world.clear();
    expect_same(world, {}, "the taker cleared");
}

// A long mixed run of adds, erases, freezes and reads against a map of lists.
TEST(CellTable, AnyRunOfChangesReadsAsAMapOfLists) {
    Rng rng(20240611);
    Table t;
    Model want;
    float next = 1.0f;
    for (int step = 0; step < 600; ++step) {
        const uint32_t op = rng.bounded(10);
        if (op < 6) {
            const int x = rng.randi_range(-4, 4), z = rng.randi_range(-4, 4);
            t.add(x, z, {next, float(x), float(z)});
            auto& v = want[{x, z}];
            v.insert(v.end(), {next, float(x), float(z)});
            next += 1.0f;
        } else if (op < 8) {
            const uint32_t every = 2 + rng.bounded(5);
            auto gone = [every](int, int, const float* r) { return uint32_t(r[0]) % every == 0; };
            size_t erased = 0;
            for (auto it = want.begin(); it != want.end();) {
                std::vector<float> kept;
                for (size_t i = 0; i < it->second.size(); i += 3)
                    if (gone(0, 0, &it->second[i]))
                        ++erased;
                    else
                        kept.insert(kept.end(), it->second.begin() + long(i), it->second.begin() + long(i) + 3);
                it->second = kept;
                it = kept.empty() ? want.erase(it) : std::next(it);
            }
            ASSERT_EQ(t.erase_if(gone), erased) << "step " << step;
        } else if (op == 8) {
            t.freeze();
        } else {
            expect_same(t, want, "step " + std::to_string(step));
        }
    }
    expect_same(t, want, "at the end");
}
