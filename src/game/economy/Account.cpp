/*
 * Signs the player in and out of an online account and keeps the local travel log matched with the
 * account's copy. setup() restores the saved sign-in, takes in a browser return if there is one,
 * then asks the service for the profile and the saved log. Requests go through _send(), whose
 * callback gets a status and a JSON object; status 0 means no answer came. pull() merges the cloud
 * log into the journey and calls push() if the result holds more than the cloud did. The token is
 * the shared state: replies tied to a sign-in compare it with the one they were sent under and do
 * nothing if it has changed.
 */
#include "game/economy/Account.h"

#ifdef __EMSCRIPTEN__
#include <sodium.h> // the browser build has libsodium's wasm build, not OpenSSL
#else
#include <openssl/crypto.h>
#include <openssl/rand.h>
#endif

#include <algorithm>
#include <cctype>
#include <ctime>

#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/core/UserDir.h"
#include "engine/net/HttpRequest.h"
#include "engine/platform/PageScript.h"
#include "game/economy/Journey.h"

namespace hv {

namespace {

// Percent-encodes each byte outside the unreserved set, so multi-byte UTF-8 is encoded byte by
// byte. '/' is 0x2F: the high half gives '2', the low half 'F', so the output is "%2F".
std::string uri_encode(const std::string& s) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

// The casts to unsigned char matter: the cctype functions are undefined for negative values, which
// a plain char can hold for UTF-8 bytes. Text of nothing but spaces ends with a == b and gives an
// empty string.
std::string trim_lower(const std::string& in) {
    size_t a = 0, b = in.size();
    while (a < b && std::isspace(static_cast<unsigned char>(in[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(in[b - 1])))
        --b;
    std::string s = in.substr(a, b - a);
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Gives "" for a missing key, a non-string value or a reply that is not an object, so callers need
// one emptiness test instead of a type check per field.
std::string text_of(const json& j, const char* key) {
    if (!j.is_object()) return {};
    auto it = j.find(key);
    return (it != j.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// Cuts at a character boundary so a cut never leaves half a UTF-8 sequence.
std::string cut_utf8(const std::string& s, size_t n) {
    if (s.size() <= n) return s;
    // s[n] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut would
    // split a character, so it moves back. With "aé" (3 bytes) and n = 2, s[2] is a continuation
    // byte, n drops to 1 and "a" is returned.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

const char* const SIGNED_IN_AS = "Signed in as %s";

// Replaces the first "%s" by plain text substitution, not printf formatting, so percent signs
// inside the value are kept as they are.
std::string fill(const char* pattern, const std::string& v) {
    std::string p = pattern;
    const size_t at = p.find("%s");
    return at == std::string::npos ? p : p.replace(at, 2, v);
}

} // namespace

Account::Account() : Node("Account") {
    // The account's requests go on while the game is paused.
    set_process_mode(ProcessMode::ALWAYS);
}

// Defined here and not in the header because the header only forward-declares HttpRequest, and
// unique_ptr needs the complete type to delete it.
Account::~Account() = default;

bool Account::plain_value(const std::string& s) {
    for (char c : s)
        if (c == '\r' || c == '\n' || c == '\0' || c == '"' || c == '\'') return false;
    return true;
}

// Tokens and browser sign-in nonces share this form: exactly 64 hex digits, in either case.
// Anything else is treated as no token by the callers.
bool Account::token_ok(const std::string& t) {
    if (t.size() != 64) return false;
    return std::all_of(t.begin(), t.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Accepts https with any non-empty host, and plain http for three exact local host names. The
// scheme match is case-sensitive and must be at the start of the text.
bool Account::base_ok(const std::string& url) {
    if (!plain_value(url) || url.find(' ') != std::string::npos) return false;
    // Reduces the part after the scheme to its host: path, query and fragment go first, then the
    // port. "localhost:8080/x" becomes "localhost". An address with '@' gives "", because the text
    // before a colon could then be a user name and not the host.
    auto host_of = [](const std::string& rest) {
        std::string host = rest.substr(0, rest.find_first_of("/?#"));
        if (host.find('@') != std::string::npos) return std::string(); // no user info in the address
        // An IPv6 host has colons of its own, so it is cut after the bracket: "[::1]:8080" gives
        // "[::1]". Without a closing bracket find() returns npos, npos + 1 wraps to 0, and the
        // empty host is refused.
        if (!host.empty() && host[0] == '[') return host.substr(0, host.find(']') + 1);
        return host.substr(0, host.find(':'));
    };
    if (url.rfind("https://", 0) == 0) return !host_of(url.substr(8)).empty();
    if (url.rfind("http://", 0) == 0) {
        const std::string host = host_of(url.substr(7));
        // Whole-name comparison: a host such as "localhost.example" does not pass.
        return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
    }
    return false;
}

bool Account::set_api_base(const std::string& url) {
    std::string u = url;
    // _send() appends a path that starts with '/', so trailing slashes are removed to avoid a
    // double one. An empty address, or one of slashes alone, ends up empty and is refused below.
    while (!u.empty() && u.back() == '/')
        u.pop_back();
    if (!base_ok(u)) {
        Log::warning("Account: the account address must be https (plain http only to this machine); kept " + _base);
        return false;
    }
    _base = u;
    return true;
}

std::string Account::_service() const { return service_id.empty() ? _base : service_id; }

int64_t Account::_now() const { return now_fn ? now_fn() : static_cast<int64_t>(std::time(nullptr)); }

// Restores the sign-in from disk, checking each value again because the file may have been edited
// or damaged. A file that is absent or does not parse leaves the members untouched.
void Account::_load_file() {
    std::string text;
    if (!UserDir::read(PATH, text)) return;
    ConfigFile cfg;
    if (!cfg.parse(text)) {
        Log::warning("Account: account.cfg could not be read; signed out");
        return;
    }
    const std::string t = cfg.get_value("account", "token", ConfigValue(std::string())).as_string();
    const std::string e = cfg.get_value("account", "email", ConfigValue(std::string())).as_string();
    const std::string u = cfg.get_value("account", "username", ConfigValue(std::string())).as_string();
    const std::string n = cfg.get_value("account", "nonce", ConfigValue(std::string())).as_string();
    const std::string s = cfg.get_value("account", "service", ConfigValue(std::string())).as_string();
    // A malformed token is dropped here, which leaves the account signed out, since signed_in()
    // looks at nothing but whether the token is empty.
    token = (t.empty() || token_ok(t)) ? t : std::string();
    // Files written before the service was recorded keep their sign-in.
    if (!token.empty() && !s.empty() && s != _service()) {
        Log::info("Account: the saved sign-in is for another account service; signed out");
        token.clear();
    }
    // The email and username are loaded even when the token was dropped; they do not count as a
    // sign-in on their own.
    email = plain_value(e) ? cut_utf8(e, EMAIL_MAX) : std::string();
    username = plain_value(u) ? cut_utf8(u, 60) : std::string();
    _nonce = token_ok(n) ? n : std::string();
}

// Writes the whole file from the members, starting from an empty ConfigFile, so a key not set here
// disappears. That is how a used nonce leaves the file: once _nonce is empty, the next save omits
// it.
void Account::_save_file() {
    if (!persist) return;
    ConfigFile cfg;
    // Values that could break a line of the file are never written.
    cfg.set_value("account", "token", ConfigValue(token_ok(token) ? token : std::string()));
    if (plain_value(_service())) cfg.set_value("account", "service", ConfigValue(_service()));
    cfg.set_value("account", "email", ConfigValue(plain_value(email) ? email : std::string()));
    cfg.set_value("account", "username", ConfigValue(plain_value(username) ? username : std::string()));
    if (!_nonce.empty()) cfg.set_value("account", "nonce", ConfigValue(_nonce));
    if (!UserDir::write(PATH, cfg.to_text(), 0600)) Log::warning("Account: account.cfg could not be written");
}

// The address and service_id must be set before this call: _load_file() compares the saved service
// with _service(), and the requests below need the address.
void Account::setup(Journey* log) {
    journey = log;
    if (persist) _load_file();
    // Runs after _load_file(), which restores the nonce the return is checked against, and before
    // the signed_in() test, so that a token taken from the page gets its profile and log in the
    // same start.
    if (persist && PageScript::available()) _take_page_return();
    if (signed_in()) _after_sign_in(false);
    // Asked whether signed in or not, because the answer decides what the sign-in screen can
    // offer. A missing or non-boolean "google" field counts as false.
    _send("GET", "providers", json::object(), token, [this](int status, const json& reply) {
        // Google sign-in lives in the browser version's pages; never offered elsewhere.
        const auto g = reply.find("google");
        google_available =
            status == 200 && g != reply.end() && g->is_boolean() && g->get<bool>() && PageScript::available();
        changed.emit();
    });
}

// Single way out for requests. done is called with a JSON object in each case: an unreadable or
// non-object body is replaced by {}, so callbacks can call find() on it without a type check.
void Account::_send(const std::string& method, const std::string& action, const json& fields, const std::string& tok,
                    Done done) {
    if (transport) {
        // A transport answers inside this call, so done runs before _send() returns. Callers must
        // therefore set their own state first, as push() does with _pushing.
        auto r = transport(method, action, fields, tok);
        done(r.first, r.second.is_object() ? r.second : json::object());
        return;
    }
    // No address was ever given: nothing goes out, and the screen says the service
    // cannot be reached, as it would for one that does not answer.
    if (_base.empty()) {
        done(0, json::object());
        return;
    }
    if (!_http) _http = std::make_unique<HttpRequest>();
    std::string url = _base + "/api/index.php?action=" + uri_encode(action);
    HttpRequest::Options o;
    o.method = method;
    o.timeout_sec = TIMEOUT_S;
    o.connect_timeout_sec = TIMEOUT_S;
    // 4 << 20 is 4,194,304 bytes, the largest reply body accepted.
    o.max_body = 4u << 20;
    o.headers.push_back("Accept: application/json");
    if (!tok.empty() && token_ok(tok)) o.headers.push_back("Authorization: Bearer " + tok);
    if (method == "GET") {
        // A GET has no body, so its string fields join the query: pull() ends up with
        // "action=save_get&game=hillvane". Fields of other types are skipped.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (it->is_string()) url += "&" + uri_encode(it.key()) + "=" + uri_encode(it->get<std::string>());
    } else {
        o.headers.push_back("Content-Type: application/json");
        o.body = Json::dump(fields);
    }
    busy = true;
    // The reply may come after this node is gone. The weak pointer is tested before anything
    // reached through this is touched.
    std::weak_ptr<void> alive = life();
    const int id = _http->request(url, o, [this, alive, done](const HttpRequest::Response& res) {
        if (alive.expired()) return;
        busy = false;
        json reply;
        if (res.result != HttpRequest::OK || !Json::parse(res.body, reply) || !reply.is_object())
            reply = json::object();
        // An HTTP error keeps its own status, while a request that got no response is reported as
        // 0. Callers can so tell a 401 from a lost connection.
        done(res.result == HttpRequest::OK ? res.status : 0, reply);
    });
    // A negative id means the request did not start, so busy is released here and done is told 0,
    // as for a service that cannot be reached.
    if (id < 0) {
        busy = false;
        done(0, json::object());
    }
}

void Account::sign_in_email(const std::string& e, const std::string& password) {
    _credentials("login", e, password, "");
}

void Account::register_account(const std::string& e, const std::string& password, const std::string& player_name) {
    _credentials("register", e, password, player_name);
}

// Shared path for login and registration. Input is checked before anything is sent: the email is
// trimmed and lowercased, then needs an '@' and at least 5 bytes. The password is passed on
// unchanged, and its minimum of 8 is counted in bytes.
void Account::_credentials(const std::string& action, const std::string& raw_email, const std::string& password,
                           const std::string& name) {
    const std::string e = trim_lower(raw_email);
    if (e.find('@') == std::string::npos || e.size() < 5) {
        message.emit("Enter your email address.", true);
        return;
    }
    if (password.size() < 8) {
        message.emit("The password must be 8 characters or more.", true);
        return;
    }
    json body = {{"email", e}, {"password", password}};
    if (action == "register") body["name"] = name;
    _send("POST", action, body, signed_in() ? token : std::string(), [this, e](int status, const json& reply) {
        const std::string t = text_of(reply, "token");
        if (status == 200 && token_ok(t)) {
            std::string got = text_of(reply, "email");
            // If the service returns no usable email, the one typed in is shown and saved instead.
            if (got.empty() || !plain_value(got)) got = e;
            token = t;
            email = cut_utf8(got, EMAIL_MAX);
            // The old name may belong to a previous account; the "me" request in _after_sign_in()
            // fills in the new one.
            username.clear();
            _save_file();
            message.emit(fill(SIGNED_IN_AS, email), false);
            _after_sign_in(true);
            return;
        }
        // The service's own words come first, from "error" and then "message". The fixed text
        // covers a reply with neither, including the {} that stands for no answer.
        std::string words = text_of(reply, "error");
        if (words.empty()) words = text_of(reply, "message");
        if (words.empty()) words = "Could not sign in. Check your connection.";
        message.emit(cut_utf8(words, ERROR_MAX), true);
    });
}

// Common follow-up to a restored or new sign-in: asks for the profile and pulls the log. The two
// replies are independent, so a failed profile request does not stop the sync.
void Account::_after_sign_in(bool announce) {
    changed.emit();
    const std::string held = token;
    _send("GET", "me", json::object(), token, [this, held](int status, const json& reply) {
        if (held != token) return; // answered for a sign-in that has ended
        if (status == 401) {
            _expire();
        } else if (status == 200) {
            std::string e = text_of(reply, "email");
            std::string u = text_of(reply, "username");
            if (!e.empty() && plain_value(e)) email = cut_utf8(e, EMAIL_MAX);
            username = plain_value(u) ? cut_utf8(u, 60) : std::string();
            _save_file();
            changed.emit();
        }
    });
    pull(announce);
}

// Fetches the cloud log, joins it with the local one and sends the result back if the cloud lacked
// something. announce is for a pull whose success the player should be told about; background ones
// stay quiet.
void Account::pull(bool announce) {
    if (!signed_in() || !journey) return;
    const std::string held = token;
    _send("GET", "save_get", json{{"game", GAME}}, token, [this, held, announce](int status, const json& reply) {
        // The player may have signed out, or into another account, while this was on its way.
        // Merging then would mix one account's log into another's.
        if (held != token || !journey) return;
        if (status == 401) {
            _expire();
            return;
        }
        if (status != 200) {
            synced.emit(false);
            return;
        }
        auto s = reply.find("save");
        const json* cloud = nullptr;
        if (s != reply.end() && s->is_object()) {
            auto j = s->find("journey");
            if (j != s->end() && j->is_object()) cloud = &*j;
        }
        if (cloud) {
            // The travel log's own merge: places and climbs are joined, never added twice.
            const Journey::Record merged = Journey::merge(Journey::to_json(journey->data), *cloud);
            // The cloud copy goes through clean() before the comparison, so both sides are in the
            // same form and differences of layout alone do not cause a push. If the cloud already
            // holds everything in the merged log, the texts match and nothing is sent.
            const bool differ =
                Json::dump(Journey::to_json(merged)) != Json::dump(Journey::to_json(Journey::clean(*cloud)));
            journey->adopt(merged);
            // Set after adopt(), so this comparison decides the flag and not whatever adopting the
            // record did to it.
            journey->dirty = differ;
        } else {
            // The account has no log yet, so the local one is marked for the push below, which
            // creates the first copy.
            journey->dirty = true;
        }
        last_sync = _now();
        _cloud_version = Json::integer(reply, "version", -1);
        if (!journey->dirty) {
            unsynced = false;
            _conflicts = 0;
        } // the account holds everything this device has
        if (announce) {
            message.emit("Travel log loaded from your account.", false);
            _told_unsynced = false; // asked for: a push that fails now says so again
        }
        synced.emit(true);
        changed.emit();
        // Comes last, so listeners see the merged log first, and the push carries the version
        // stored above.
        if (journey->dirty) push();
    });
}

// Sends the whole log, not a difference. A call made while another push is in flight is remembered
// and not sent at once.
void Account::push() {
    if (!signed_in() || !journey) return;
    // One push at a time: a slower, older copy must never land after a newer one.
    if (_pushing) {
        // Sent as soon as the one in flight is answered, with the log as it is then.
        _push_again = true;
        journey->dirty = true;
        return;
    }
    // Leaves dirty and the timer alone, so process() can try again later. A transport answers at
    // once and _send() does not set busy for it, so the flag is ignored there.
    if (busy && !transport) return;
    // Cleared when sending, not on the reply: a change made meanwhile sets it again and is not
    // lost when the 200 arrives. The failure branches set it back.
    journey->dirty = false;
    _push_timer = 0.0;
    _pushing = true;
    const std::string held = token;
    json body = {{"game", GAME}, {"save", {{"journey", Journey::to_json(journey->data)}}}};
    // Left out while the version is unknown, as after a reply without one.
    if (_cloud_version >= 0) body["version"] = _cloud_version;
    _send("POST", "save_put", body, token, [this, held](int status, const json& reply) {
        // Cleared before the token check. If a sign-out during the request left it set, later
        // pushes would wait for a reply that had already come.
        _pushing = false;
        if (held != token) return;
        if (status == 401) {
            _expire();
            synced.emit(false);
            return;
        }
        // _conflicts at 0, 1 and 2 each allow another merge and push. A fourth 409 in a row finds
        // 3 and is handled as an ordinary failure below, which ends the loop until the next push.
        if (status == 409 && journey && _conflicts < 3) {
            // Another device saved first: take its copy in (the merge never adds
            // a drive twice) and send the merged log.
            ++_conflicts;
            // The pull reads the log as it is when its reply arrives, so a queued push has nothing
            // to add.
            _push_again = false;
            _cloud_version = -1;
            journey->dirty = true; // kept even if the pull fails
            pull();
            return;
        }
        if (status == 200) {
            _conflicts = 0;
            _cloud_version = Json::integer(reply, "version", -1);
            last_sync = _now();
            unsynced = false;
            _told_unsynced = false;
        } else {
            _conflicts = 0; // the next automatic push may merge afresh
            if (journey) journey->dirty = true;
            // Said once when the log stops reaching the account, not at every retry.
            if (!_told_unsynced) message.emit(NOT_SYNCED, true);
            _told_unsynced = true;
            unsynced = true;
        }
        synced.emit(status == 200);
        changed.emit();
        // Runs after dirty has been settled, so the follow-up push goes out if there is still
        // something to send, with the log's current content.
        if (_push_again) {
            _push_again = false;
            if (journey && journey->dirty) push();
        }
    });
}

// Ends a sign-in that the service answered with 401. Only the token goes; the email and username
// stay in memory and in the file.
void Account::_expire() {
    token.clear();
    _save_file();
    changed.emit();
    message.emit("Your sign-in has expired. Please sign in again.", true);
}

void Account::sign_out() {
    if (!signed_in()) return;
    // The token is copied because the logout request needs it after the member is cleared.
    // Clearing first also makes replies still on their way fail their token check.
    const std::string gone = token;
    token.clear();
    email.clear();
    username.clear();
    _push_again = false;
    unsynced = false;
    _told_unsynced = false;
    _cloud_version = -1;
    _save_file();
    changed.emit();
    message.emit("Signed out. Your travel log stays on this device.", false);
    // The reply is ignored: the device is already signed out, whether or not the service could be
    // reached.
    _send("POST", "logout", json::object(), gone, [](int, const json&) {});
}

void Account::sign_in_google() {
    if (!PageScript::available()) {
        message.emit("Google sign-in works in the browser version. Here, use your email and password.", true);
        return;
    }
    // Leaving the page ends this run of the game, so the log is stored before the address changes.
    if (journey) journey->save_local();
    const std::string nonce = begin_browser_sign_in();
    if (nonce.empty()) return;
    // The saved file reaches the browser's storage a moment later, and the page is
    // about to leave: the tab keeps its own copy of the nonce for the way back.
    PageScript::run("sessionStorage.setItem('" + std::string(PAGE_NONCE_KEY) + "'," + PageScript::json_string(nonce) +
                    ");");
    PageScript::run(
        "location.href=" + PageScript::json_string(google_address(PageScript::ask("location.pathname"), nonce)) + ";");
}

// Keeps only letters, digits, '/', '_' and '-' from the path. The default path "/hillvane/" is
// sent as "back=%2Fhillvane%2F".
std::string Account::google_address(const std::string& page_path, const std::string& nonce) {
    std::string back;
    for (char c : page_path)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-') back += c;
    if (back.empty()) back = "/hillvane/";
    return "/api/oauth.php?provider=google&back=" + uri_encode(back) + "&nonce=" + uri_encode(nonce);
}

std::map<std::string, std::string> Account::return_fields(const std::string& fragment) {
    auto decode = [](const std::string& v) {
        std::string out;
        for (size_t i = 0; i < v.size(); ++i) {
            // An escape is decoded only when two hex digits follow: "%41" becomes 'A', while "%4"
            // or "%zz" is copied through as it is. The check also keeps std::stoi from throwing.
            if (v[i] == '%' && i + 2 < v.size() && std::isxdigit(static_cast<unsigned char>(v[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(v[i + 2]))) {
                out += static_cast<char>(std::stoi(v.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += v[i];
            }
        }
        return out;
    };
    std::map<std::string, std::string> fields;
    std::string f = fragment;
    if (!f.empty() && f[0] == '#') f.erase(0, 1);
    size_t at = 0;
    // find() gives npos after the last '&', which min() turns into the end of the text; at then
    // becomes size + 1 and the loop stops. "a=1&b=2" is cut at 3 and 7. If a name comes twice, the
    // later value wins.
    while (at <= f.size()) {
        const size_t end = std::min(f.find('&', at), f.size());
        const std::string part = f.substr(at, end - at);
        const size_t eq = part.find('=');
        if (eq != std::string::npos && part.find('=', eq + 1) == std::string::npos)
            fields[part.substr(0, eq)] = decode(part.substr(eq + 1));
        at = end + 1;
    }
    return fields;
}

// Runs at start-up and returns at once unless the fragment carries a token or an error. The
// fragment is read into a local first, since the next script removes it from the address.
void Account::_take_page_return() {
    const std::string fragment = PageScript::ask("location.hash");
    if (fragment.find("ak_token=") == std::string::npos && fragment.find("ak_error=") == std::string::npos) return;
    // The token leaves the address at once, so it stays out of the history and any shared link.
    PageScript::run("history.replaceState(null,'',location.pathname+location.search);");
    const std::string key = std::string("'") + PAGE_NONCE_KEY + "'";
    // The tab's copy is used only if the file gave no nonce, and only in the right form. It is
    // then removed in either case, so it serves one return.
    if (_nonce.empty()) {
        const std::string kept = PageScript::ask("sessionStorage.getItem(" + key + ")");
        if (token_ok(kept)) _nonce = kept;
    }
    PageScript::run("sessionStorage.removeItem(" + key + ");");
    take_return(return_fields(fragment));
}

// Turns 32 random bytes into 64 hex digits, the form token_ok() demands when the nonce is read
// back. If the random source fails, "" is returned and the old nonce is kept. A new start replaces
// the previous nonce.
std::string Account::begin_browser_sign_in() {
    unsigned char raw[32];
#ifdef __EMSCRIPTEN__
    if (sodium_init() < 0) return std::string();
    randombytes_buf(raw, sizeof raw);
#else
    if (RAND_bytes(raw, sizeof raw) != 1) return std::string();
#endif
    static const char* HEX = "0123456789abcdef";
    _nonce.clear();
    for (unsigned char c : raw) {
        _nonce += HEX[c >> 4];
        _nonce += HEX[c & 15];
    }
    _save_file();
    return _nonce;
}

void Account::take_return(const std::map<std::string, std::string>& fields) {
    auto get = [&](const char* k) {
        auto it = fields.find(k);
        return it == fields.end() ? std::string() : it->second;
    };
    const std::string t = get("ak_token");
    const std::string n = get("ak_nonce");
    // Only the sign-in this device started: a link carrying someone else's token
    // must not sign the player in to that account.
#ifdef __EMSCRIPTEN__
    const bool ours =
        !_nonce.empty() && n.size() == _nonce.size() && sodium_memcmp(n.data(), _nonce.data(), n.size()) == 0;
#else
    // The length test must come first, because the comparison reads n.size() bytes from both
    // strings. It takes the same time wherever they differ. An empty _nonce, meaning no sign-in
    // was started, matches nothing.
    const bool ours =
        !_nonce.empty() && n.size() == _nonce.size() && CRYPTO_memcmp(n.data(), _nonce.data(), n.size()) == 0;
#endif
    if (!t.empty() && token_ok(t) && ours) {
        // The nonce is used up by the return it matched, so the same return does not work a second
        // time.
        _nonce.clear();
        token = t;
        const std::string e = get("ak_email");
        email = plain_value(e) ? cut_utf8(e, EMAIL_MAX) : std::string();
        username.clear();
        // Saves and reports, but does not fetch the profile or log; at start-up setup() does that
        // next.
        _save_file();
        message.emit(fill(SIGNED_IN_AS, email), false);
        return;
    }
    if (fields.count("ak_error")) {
        message.emit(cut_utf8(get("ak_error"), ERROR_MAX), true);
        return;
    }
    if (!t.empty() && token_ok(t)) Log::warning("Account: a sign-in return that this device did not start was ignored");
}

void Account::process(double dt) {
    // Polled before the signed-in check, because requests such as the sign-in itself are sent
    // while signed out.
    if (_http) _http->poll();
    if (!signed_in() || !journey) return;
    _push_timer += dt;
    // push() resets the timer, so after a failed push the next automatic try comes more than 90
    // seconds later.
    if (journey->dirty && _push_timer > PUSH_EVERY) push();
}

} // namespace hv
