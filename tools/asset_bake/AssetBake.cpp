/*
 * Bakes the assets folder in one pass: each model gets a fresh GlbWriter, which a baker fills and
 * a shared lambda writes under the output folder. After the models come the textures, gathered
 * into one list before they are encoded, and last the fonts and their licence, copied byte for
 * byte. The pass stops at the first failure and leaves the files already written in place. The
 * path list and the bake walk the baker lists separately, so a model added to one must be added to
 * the other.
 */
#include "AssetBake.h"

#include "AnimalBaker.h"
#include "BakeImage.h"
#include "BoatBaker.h"
#include "CattleBaker.h"
#include "CharacterBaker.h"
#include "FloraBaker.h"
#include "GlbWriter.h"
#include "NatureBaker.h"
#include "PlaceBaker.h"
#include "RoadSignBaker.h"
#include "RoadWorksBaker.h"
#include "TextureBaker.h"
#include "TrafficBaker.h"
#include "VehicleBaker.h"
#include "WearBaker.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace hv {

// Lists models only: the jacket shader, the textures and the fonts that run also writes are left
// out. Nothing is built or read from disk here.
std::vector<std::string> AssetBake::model_paths() {
    std::vector<std::string> out;
    for (const auto& id : VehicleBaker::ids())
        out.push_back("models/" + id + ".glb");
    for (const auto& id : TrafficBaker::ids())
        out.push_back("models/" + id + ".glb");
    for (const auto& id : BoatBaker::ids())
        out.push_back("models/" + id + ".glb");
    for (const auto& id : RoadWorksBaker::ids())
        out.push_back("models/" + id + ".glb");
    for (const auto& id : PlaceBaker::ids())
        out.push_back("models/" + id + ".glb");
    // A fixed path, while run makes its own from the id of CharacterBaker::arjun(), so the two
    // agree only while that id is "arjun".
    out.push_back("characters/arjun.glb");
    out.push_back("wear/wear.glb");
    for (const auto& look : CharacterBaker::cast())
        out.push_back("wear/shell_" + look.id + ".glb");
    // No extension is added here or in run, so a nature id has to carry its own.
    for (const auto& id : NatureBaker::ids())
        out.push_back("polyhaven/" + id);
    for (const auto& k : AnimalBaker::kinds())
        out.push_back("models/animals/" + k + ".glb");
    // Cattle share a folder with the other animals, so a kind present in both lists would give the
    // same path twice.
    for (const auto& k : CattleBaker::kinds())
        out.push_back("models/animals/" + k + ".glb");
    out.push_back("models/bird.glb");
    return out;
}

bool AssetBake::run(const AssetBakeOptions& o, std::string& error) {
    // Checked before anything is built, so a call without a folder writes nothing.
    if (o.out_dir.empty()) {
        error = "no output folder";
        return false;
    }
    // Joins the relative path to the output folder and puts that path in front of the writer's
    // reason on failure. It fills the caller's `error` directly, so the loops below can just
    // return false after it.
    auto write_model = [&](const std::string& rel, GlbWriter& w) {
        std::string why;
        if (!w.write(Files::join(o.out_dir, rel), why)) {
            error = rel + ": " + why;
            return false;
        }
        Log::info(strf("asset_bake: %s (%zu triangles)", rel.c_str(), w.triangle_count()));
        return true;
    };
    // The ids come from the same baker that builds them, so a false from build means its list and
    // its build no longer agree. The writer is made inside the loop so that nothing from one model
    // carries into the next.
    for (const auto& id : VehicleBaker::ids()) {
        GlbWriter w;
        if (!VehicleBaker::build(id, w)) {
            error = "models/" + id + ".glb: no such vehicle";
            return false;
        }
        if (!write_model("models/" + id + ".glb", w)) return false;
    }
    for (const auto& id : TrafficBaker::ids()) {
        GlbWriter w;
        if (!TrafficBaker::build(id, w)) {
            error = "models/" + id + ".glb: no such traffic vehicle";
            return false;
        }
        if (!write_model("models/" + id + ".glb", w)) return false;
    }
    for (const auto& id : BoatBaker::ids()) {
        GlbWriter w;
        if (!BoatBaker::build(id, w)) {
            error = "models/" + id + ".glb: no such boat";
            return false;
        }
        if (!write_model("models/" + id + ".glb", w)) return false;
    }
    for (const auto& id : RoadWorksBaker::ids()) {
        GlbWriter w;
        if (!RoadWorksBaker::build(id, w)) {
            error = "models/" + id + ".glb: no such road works model";
            return false;
        }
        if (!write_model("models/" + id + ".glb", w)) return false;
    }
    for (const auto& id : PlaceBaker::ids()) {
        GlbWriter w;
        if (!PlaceBaker::build(id, w)) {
            error = "models/" + id + ".glb: no such place model";
            return false;
        }
        if (!write_model("models/" + id + ".glb", w)) return false;
    }
    {
        GlbWriter w;
        CharacterLook look = CharacterBaker::arjun();
        // The || skips the write when the build fails. A failed write has already put its reason
        // in `error`, so the general message is used only when `error` is still empty. The blocks
        // below that join build and write work the same way.
        if (!CharacterBaker::build(look, w) || !write_model("characters/" + look.id + ".glb", w)) {
            if (error.empty()) error = "characters/" + look.id + ".glb: cannot be built";
            return false;
        }
    }
    {
        GlbWriter w;
        if (!WearBaker::build(w) || !write_model("wear/wear.glb", w)) {
            if (error.empty()) error = "wear/wear.glb: cannot be built";
            return false;
        }
        // The shader text goes beside wear.glb, and only once that model is written. Its folder is
        // made first because the write needs it to exist.
        const std::string shader = Files::join(o.out_dir, "wear/jacket.frag.glsl");
        if (!Files::make_dirs(Files::dirname(shader)) || !Files::write_atomic(shader, WearBaker::jacket_fragment())) {
            error = "wear/jacket.frag.glsl: cannot be written";
            return false;
        }
    }
    // A jacket shell for every body, so everyone can wear what the shop sells.
    for (const auto& look : CharacterBaker::cast()) {
        GlbWriter w;
        const std::string rel = "wear/shell_" + look.id + ".glb";
        if (!CharacterBaker::build_shells(look, w) || !write_model(rel, w)) {
            if (error.empty()) error = rel + ": cannot be built";
            return false;
        }
    }
    for (const auto& id : NatureBaker::ids()) {
        GlbWriter w;
        if (!NatureBaker::build(id, w) || !write_model("polyhaven/" + id, w)) {
            if (error.empty()) error = "polyhaven/" + id + ": cannot be built";
            return false;
        }
    }
    for (const auto& k : AnimalBaker::kinds()) {
        GlbWriter w;
        if (!AnimalBaker::build_animal(k, w) || !write_model("models/animals/" + k + ".glb", w)) {
            if (error.empty()) error = "models/animals/" + k + ".glb: cannot be built";
            return false;
        }
    }
    for (const auto& k : CattleBaker::kinds()) {
        GlbWriter w;
        if (!CattleBaker::build(k, w) || !write_model("models/animals/" + k + ".glb", w)) {
            if (error.empty()) error = "models/animals/" + k + ".glb: cannot be built";
            return false;
        }
    }
    {
        GlbWriter w;
        // The bird's build returns nothing, so only the write can fail.
        AnimalBaker::build_bird(w);
        if (!write_model("models/bird.glb", w)) return false;
    }
    // The chosen texture size reaches this baker alone; the sign, flora and place bakers take no
    // size. Their images are moved into the one list, which saves copying the pixels, and all of
    // them stay in memory until the loop below has written them.
    std::vector<BakedTexture> textures = TextureBaker::bake_all(o.texture_size);
    for (auto& t : RoadSignBaker::bake_all())
        textures.push_back(std::move(t));
    for (auto& t : FloraBaker::bake_all())
        textures.push_back(std::move(t));
    for (auto& t : PlaceBaker::bake_all())
        textures.push_back(std::move(t));
    for (const auto& t : textures) {
        std::string bytes;
        // Encoding finishes in memory before the disk is touched, so a failed encode leaves an
        // existing file as it was. It is reported with the same message as a failed write.
        bool ok = t.jpeg ? t.image.encode_jpg(bytes, 94) : t.image.encode_png(bytes);
        std::string path = Files::join(o.out_dir, t.path);
        if (!ok || !Files::make_dirs(Files::dirname(path)) || !Files::write_atomic(path, bytes)) {
            error = t.path + ": cannot be written";
            return false;
        }
        Log::info(strf("asset_bake: %s (%dx%d)", t.path.c_str(), t.image.width(), t.image.height()));
    }
    // Each pair is a source path as given and a destination relative to the output folder.
    std::vector<std::pair<std::string, std::string>> copies;
    // Only the file name is kept, so "a/X.ttf" becomes "fonts/X.ttf", and two sources with the
    // same name would land on one file.
    for (const auto& f : o.font_files)
        copies.push_back({f, "fonts/" + Files::basename(f)});
    // The licence is optional: an empty path is skipped without an error.
    if (!o.font_licence.empty()) copies.push_back({o.font_licence, "fonts/LICENSE-Noto.txt"});
    for (const auto& c : copies) {
        std::string bytes;
        std::string path = Files::join(o.out_dir, c.second);
        // An empty source counts as unreadable, so a zero-byte font is never copied.
        if (!Files::read(c.first, bytes) || bytes.empty()) {
            error = c.second + ": cannot read its source " + Files::basename(c.first);
            return false;
        }
        if (!Files::make_dirs(Files::dirname(path)) || !Files::write_atomic(path, bytes)) {
            error = c.second + ": cannot be written";
            return false;
        }
    }
    return true;
}

} // namespace hv
