// The online account and the account screen: made right after the travel log,
// the account's messages toasted while its screen is closed, the log sent on
// the way back to the title.
#include "engine/platform/LocalService.h"
#include "engine/platform/PageScript.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/UserDir.h"
#include "game/economy/Account.h"
#include "game/economy/Journey.h"
#include "game/menus/AccountMenu.h"
#include "game/core/GameSettings.h"
#include "game/world/World.h"

namespace hv {

namespace {

// The account address a player (or a self-hosted service) set in settings.cfg under
// [account] url; "" when none.
std::string account_url_setting() {
    std::string text;
    ConfigFile file;
    if (!UserDir::read(GameSettings::FILE_NAME, text) || !file.parse(text)) return "";
    return file.get_value("account", "url").as_string("");
}

} // namespace

void World::_build_account_online() {
    const bool running = keeps_files() && is_running_scene();
    auto acc = std::make_unique<Account>();
    acc->persist = running;
    Account* a = static_cast<Account*>(add_child(std::move(acc)));
    account = a;
    a->tree_exiting.connect([this]() { account = nullptr; }, life());
    a->message.connect(
        [this](std::string text, bool) {
            const auto* screen = dynamic_cast<const ScreenLike*>(account_menu);
            if (screen && screen->is_open()) return;
            toast(text);
        },
        life());
    if (running) {
        std::string url = account_url_setting();
        // In a browser the account service is the page's own site.
        if (url.empty() && PageScript::available()) {
            const std::string origin = PageScript::ask("location.origin");
            if (origin.rfind("https://", 0) == 0 || origin.rfind("http://", 0) == 0) url = origin;
        }
        // On the desktop, the game's own service when the settings name none.
        if (url.empty() && LocalService::current()) {
            url = LocalService::current()->http_base();
            a->service_id = Account::OWN_SERVICE;
        }
        if (!url.empty()) a->set_api_base(url);
        a->setup(journey);
    } else {
        a->journey = journey;
    }

    auto menu = std::make_unique<AccountMenu>();
    AccountMenu* m = static_cast<AccountMenu*>(add_child(std::move(menu)));
    account_menu = m;
    m->tree_exiting.connect([this]() { account_menu = nullptr; }, life());
    AccountMenu::Hooks hooks;
    hooks.click = [this]() { play_click(); };
    hooks.player_name = [this]() { return player_name; };
    m->setup(a, journey, std::move(hooks));
}

void World::open_account() {
    if (auto* m = dynamic_cast<AccountMenu*>(account_menu)) m->open();
}

void World::_account_push_if_dirty() {
    auto* a = dynamic_cast<Account*>(account);
    if (a && a->signed_in() && journey && journey->dirty) a->push();
}

} // namespace hv
