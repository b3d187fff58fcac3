#pragma once
// A world on the title whose updater asks a loopback update site, signed with
// the site's own key; the offer comes up as it does in the game, through the
// world's check and its answer.
#include <chrono>
#include <thread>

#include "MenusFixture.h"
#include "engine/ui/ProgressBar.h"
#include "game/menus/UpdateDialog.h"
#include "game/update/Updater.h"
#include "game/update/UpdateSiteFixture.h"

namespace hvtest {

class LinkWindow : public RecordingWindow {
public:
    bool open_url(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class UpdateDialogTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        if (IsSkipped()) return;
        hv::Platform::set_current(&links); // the window stays the fixture's; links are caught here
        settings_file("[game]\ncheck_updates=false\n[update]\nurl=\"" + site.manifest_url() + "\"\n");
    }
    hv::json manifest(long long build, const std::string& base, const hv::json& row) {
        hv::json m = {{"build", build}, {"version", "0.2.0"}, {"base", base}, {"notes", "New road signs by the lake."}};
        if (!row.is_null()) m["linux"] = row;
        return m;
    }
    hv::json pack_row(const std::string& bytes) {
        return {{"pck", "game-9.pck"},
                {"size", static_cast<long long>(bytes.size())},
                {"sha256", hv::Sha256::hash_hex(bytes)}};
    }
    // The app's own base, as the baked data folder has it.
    std::string app_base() { return hv::Updater::read_build().base; }
    // The world's own check, first refused (the build's key is not the site's),
    // then asked again with the site's key, the way a signed release is met.
    hv::UpdateDialog* offer(const std::string& platform = "linux") {
        if (!world) start_world();
        world->check_for_updates();
        hv::Updater* u = world->updater;
        EXPECT_TRUE(u);
        if (!u) return nullptr;
        EXPECT_TRUE(wait([&]() { return !u->busy(); })) << "the first check never ended";
        u->public_key = site.public_key;
        u->platform = platform;
        world->check_for_updates();
        EXPECT_TRUE(wait([&]() { return !u->busy(); })) << "the second check never ended";
        frames(2);
        return world->update_dialog;
    }
    // Frames until the updater's thread has answered; false only on a hang.
    bool wait(const std::function<bool()>& done, double max_sec = HANG_SEC) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_sec);
        while (std::chrono::steady_clock::now() < until) {
            frames(1);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return done();
    }

    LinkWindow links;
    UpdateSite site;
};

} // namespace hvtest
