#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Json.h"
#include "engine/core/Node.h"
#include "engine/core/Signal.h"
#include "game/core/ScreenLike.h"

namespace hv {

class HttpRequest;
class Journey;

// The optional online account: signs in by e-mail and password, and keeps the
// travel log (the wallet inside it) in step with the account's cloud copy by
// pulling, merging and pushing. Signed out, the game is whole; signing out keeps
// the log on the device. The token is a secret: it goes only into account.cfg
// (owner-only) and the Authorization header, never into a message or the log.
class Account : public Node, public AccountLike {
public:
    static constexpr const char* GAME = "hillvane";
    static constexpr const char* PATH = "account.cfg";
    static constexpr double PUSH_EVERY = 90.0;
    static constexpr double TIMEOUT_S = 15.0;
    static constexpr size_t EMAIL_MAX = 190;
    static constexpr size_t ERROR_MAX = 200;
    // The browser tab's own copy of a Google sign-in's nonce, in its session storage.
    static constexpr const char* PAGE_NONCE_KEY = "hillvane_sign_in_nonce";
    static constexpr const char* NOT_SYNCED =
        "Travel log not synced: your account could not save it. It stays on this device and is sent again soon.";

    // (method, action, body or query fields, token) -> (status, reply).
    using Transport =
        std::function<std::pair<int, json>(const std::string&, const std::string&, const json&, const std::string&)>;

    Account();
    ~Account() override;

    std::string token;
    std::string email;
    std::string username;
    bool google_available = false;
    int64_t last_sync = 0;
    // The last push failed (the service could not save it, or did not answer):
    // the log waits on this device and goes with the next push. The account
    // screen says so instead of showing the last good sync as current.
    bool unsynced = false;
    bool busy = false;
    Journey* journey = nullptr;
    bool persist = true;
    Transport transport;
    // Unix seconds; the system clock when unset.
    std::function<int64_t()> now_fn;

    void setup(Journey* log);
    bool signed_in() const override { return !token.empty(); }
    std::string user_name() const override { return username; }
    // "" until an address is set: the settings' one, the page's site or the game's
    // own service. With none the account asks nothing of anyone.
    std::string api_base() const { return _base; }
    // The account address from the settings: https, or plain http only to this
    // machine. False (and the address unchanged) for anything else.
    bool set_api_base(const std::string& url);
    static bool base_ok(const std::string& url);
    // Which service a saved sign-in belongs to: the address, or OWN_SERVICE for
    // the game's own (whose port changes from run to run). A token saved for one
    // service is never sent to another: it is dropped, and the player signs in again.
    static constexpr const char* OWN_SERVICE = "own";
    std::string service_id;

    void sign_in_email(const std::string& email, const std::string& password);
    void register_account(const std::string& email, const std::string& password, const std::string& player_name);
    void sign_in_google();
    // A browser sign-in return; the token is taken only with the nonce this device
    // stored when it started that sign-in.
    void take_return(const std::map<std::string, std::string>& fields);
    // The fields of a sign-in return's address fragment ("#a=1&b=2"), values URI-decoded;
    // parts that do not split at one "=" into two pieces are left out.
    static std::map<std::string, std::string> return_fields(const std::string& fragment);
    // Where the page goes for the Google sign-in: the site's sign-in address, the page's
    // own path to come back to, and this device's nonce.
    static std::string google_address(const std::string& page_path, const std::string& nonce);
    void sign_out();
    void pull(bool announce = false);
    void push();
    void process(double dt) override;

    bool push_in_flight() const { return _pushing; }
    // The nonce a browser sign-in started here must come back with ("" when none).
    const std::string& pending_nonce() const { return _nonce; }
    // Starts a browser sign-in's nonce (kept in account.cfg until the return).
    std::string begin_browser_sign_in();

    // A value safe to keep in account.cfg or an HTTP header: no CR, LF, NUL or quotes.
    static bool plain_value(const std::string& s);
    static bool token_ok(const std::string& t);

    Signal<> changed;
    Signal<std::string, bool> message;
    Signal<bool> synced;

private:
    using Done = std::function<void(int, const json&)>;
    void _send(const std::string& method, const std::string& action, const json& fields, const std::string& tok,
               Done done);
    void _credentials(const std::string& action, const std::string& email, const std::string& password,
                      const std::string& name);
    void _after_sign_in(bool announce);
    void _expire();
    void _take_page_return();
    void _save_file();
    void _load_file();
    int64_t _now() const;
    std::string _service() const;

    std::unique_ptr<HttpRequest> _http;
    std::string _base;
    std::string _nonce;
    double _push_timer = 0.0;
    bool _pushing = false;
    bool _push_again = false;
    // The player has been told the log is not synced; said again only after a
    // push lands or when they ask to save.
    bool _told_unsynced = false;
    // The cloud copy's version this device last merged with or wrote (-1: not
    // known). A push says it, so the service refuses it when another device has
    // saved since; this one then merges and sends again.
    int64_t _cloud_version = -1;
    int _conflicts = 0;
};

} // namespace hv
