/*
 * Keeps accounts, sign-in tokens and saves in one SQLite database and hashes passwords with
 * libsodium. open must succeed before the other calls, as it creates the tables and the dummy hash
 * that logins depend on. Registration and login are each split in two, a quick database step
 * before and after the slow hash, so the caller can run hash_password or verify_password on
 * another thread. Both end in _issue, which stores only a token's digest; who turns a token back
 * into a user, and the save methods start from it. Writes report to _wrote, which checkpoints the
 * log from time to time.
 */
#include "server/AccountStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "engine/core/Log.h"
#include "server/CleanText.h"

namespace hv {

namespace {

// One prepared statement, finalised when it goes out of scope. `run` steps it to
// its end: a write's commit happens there (outside a transaction), so its result
// is the write's result.
class Stmt {
public:
    // If the SQL cannot be prepared, _s stays null: step then gives SQLITE_ERROR and run gives
    // false, so callers see a failed statement and need no check of their own.
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &_s, nullptr); }
    ~Stmt() { sqlite3_finalize(_s); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool ok() const { return _s != nullptr; }
    Stmt& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because callers bind
        // temporaries such as the result of token_digest.
        sqlite3_bind_text(_s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& bind(int i, int64_t v) {
        sqlite3_bind_int64(_s, i, v);
        return *this;
    }
    int step() { return _s ? sqlite3_step(_s) : SQLITE_ERROR; }
    // Steps to SQLITE_DONE, keeping the first row's columns readable through
    // `first_*`; true only when the statement (and its commit) finished.
    bool run() {
        int rc = step();
        if (rc == SQLITE_ROW) {
            _had_row = true;
            // Taken before stepping on, because the next step makes the row's columns unreadable.
            // This is how save_put gets the version from its RETURNING clause.
            _first_int = sqlite3_column_int64(_s, 0);
            while ((rc = step()) == SQLITE_ROW) {
            }
        }
        return rc == SQLITE_DONE;
    }
    bool had_row() const { return _had_row; }
    int64_t first_int() const { return _first_int; }
    std::string text(int col) const {
        const unsigned char* p = sqlite3_column_text(_s, col);
        // The length comes from SQLite and not from a terminator, so text with a zero byte inside
        // is kept whole; NULL becomes an empty string.
        return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(_s, col)) : std::string();
    }
    int64_t integer(int col) const { return sqlite3_column_int64(_s, col); }

private:
    sqlite3_stmt* _s = nullptr;
    bool _had_row = false;
    int64_t _first_int = 0;
};

AccountStore::Result refuse(int status, const std::string& words) {
    AccountStore::Result r;
    r.status = status;
    r.error = words;
    return r;
}

const char* const NOT_SIGNED_IN = "Not signed in.";
const char* const SIGN_UP_REFUSED = "That account could not be created. If you have one already, sign in.";
const char* const WRONG = "Wrong email or password.";

// The byte cap comes first, so an oversized input is turned away before its characters are
// counted. The minimum and maximum are in characters, not bytes.
bool password_ok(const std::string& pw) {
    if (pw.size() > AccountStore::PASSWORD_BYTES_MAX || !CleanText::valid_utf8(pw)) return false;
    const size_t n = CleanText::characters(pw);
    return n >= AccountStore::PASSWORD_MIN && n <= AccountStore::PASSWORD_MAX;
}

bool email_fits(const std::string& email) {
    return email.size() <= AccountStore::EMAIL_MAX && CleanText::email_ok(email);
}

} // namespace

AccountStore::~AccountStore() {
    if (_db) {
        checkpoint();
        sqlite3_close(_db);
    }
}

bool AccountStore::_exec(const char* sql) { return sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// now_fn, when set, replaces the system clock for token ages and timestamps alike.
int64_t AccountStore::_now() const { return now_fn ? now_fn() : static_cast<int64_t>(std::time(nullptr)); }

bool AccountStore::open(const std::string& path, bool weak_hash, std::string& error) {
    if (sodium_init() < 0) {
        error = "libsodium could not start";
        return false;
    }
    _weak = weak_hash;
    // The database holds password hashes and token digests: owner-only from the
    // start. SQLite gives its -wal and -shm files the database file's mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open the database: " + path;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, 0600);
    ::close(fd);
    // The descriptor above is closed before this, because POSIX drops a process's locks on a file
    // when it closes any descriptor for it. A handle left by a failed open is closed by the
    // destructor.
    if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = std::string("cannot open the database: ") + (_db ? sqlite3_errmsg(_db) : "out of memory");
        return false;
    }
    // A lock held by another connection is waited for up to two seconds, and the calling thread is
    // blocked meanwhile.
    sqlite3_busy_timeout(_db, 2000);
    // NORMAL for sign-ins and tokens (the I/O thread does not wait for the disk
    // on each); a save switches to FULL around itself (below). The log is cut back
    // after every checkpoint.
    if (!_exec("PRAGMA journal_mode=WAL;") || !_exec("PRAGMA synchronous=NORMAL;") ||
        !_exec("PRAGMA wal_autocheckpoint=1000;") || !_exec("PRAGMA journal_size_limit=8388608;") ||
        !_exec("CREATE TABLE IF NOT EXISTS users (id INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE, "
               "name TEXT NOT NULL, pwhash TEXT NOT NULL, created INTEGER NOT NULL);") ||
        !_exec("CREATE TABLE IF NOT EXISTS tokens (digest TEXT PRIMARY KEY, user_id INTEGER NOT NULL, "
               "created INTEGER NOT NULL);") ||
        !_exec("CREATE INDEX IF NOT EXISTS tokens_by_user ON tokens (user_id, created);") ||
        !_exec("CREATE TABLE IF NOT EXISTS saves (user_id INTEGER NOT NULL, game TEXT NOT NULL, data TEXT NOT NULL, "
               "version INTEGER NOT NULL, updated INTEGER NOT NULL, PRIMARY KEY (user_id, game));")) {
        error = std::string("cannot prepare the database: ") + sqlite3_errmsg(_db);
        return false;
    }
    // Expired tokens are of no use to anyone.
    Stmt purge(_db, "DELETE FROM tokens WHERE created <= ?1;");
    // The same cut as in who: a token exactly TOKEN_DAYS old is deleted here and refused there.
    purge.bind(1, _now() - TOKEN_DAYS * 86400).run();
    // An unknown address is checked against this, so a wrong password costs the
    // same time whether the account exists or not.
    unsigned char raw[24];
    randombytes_buf(raw, sizeof raw);
    // Made from random bytes that are not kept, and with the same cost setting as new accounts, so
    // verifying against it takes as long as a real check.
    _dummy_hash = hash_password(std::string(reinterpret_cast<const char*>(raw), sizeof raw), _weak);
    if (_dummy_hash.empty()) {
        error = "cannot hash passwords (out of memory?)";
        return false;
    }
    return true;
}

bool AccountStore::checkpoint() {
    if (!_db) return false;
    // Reset even if the checkpoint fails, so the next try comes after another CHECKPOINT_EVERY
    // writes and not on each one.
    _writes = 0;
    return sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
}

void AccountStore::_wrote() {
    if (++_writes >= CHECKPOINT_EVERY) checkpoint();
}

// Touches no member, so it can run on a pool thread. The result is text that carries its own salt
// and cost settings; an empty string means failure, usually a lack of memory, and register_finish
// refuses it.
std::string AccountStore::hash_password(const std::string& password, bool weak) {
    char hash[crypto_pwhash_STRBYTES];
    const unsigned long long ops = weak ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = weak ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return "";
    return hash;
}

// The cost is read from the stored hash, so hashes made with either setting can be verified. An
// empty hash matches no password.
bool AccountStore::verify_password(const std::string& pwhash, const std::string& password) {
    return !pwhash.empty() && crypto_pwhash_str_verify(pwhash.c_str(), password.data(), password.size()) == 0;
}

// Accepts just what _issue produces, 64 lowercase hex digits, and so spares a query for anything
// else.
bool AccountStore::token_shape_ok(const std::string& token) {
    if (token.size() != 64) return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A fast hash without salt is enough here because the input is 32 random bytes, not a chosen
// password. The same token gives the same digest, so it can be looked up by primary key.
std::string AccountStore::token_digest(const std::string& token) {
    unsigned char out[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(out, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, out, sizeof out);
    return hex;
}

// Turns 32 random bytes into 64 hex digits plus a terminator, hence hex[65]. The token itself
// leaves only in the Result and cannot be recovered from the database.
AccountStore::Result AccountStore::_issue(int64_t user_id, const std::string& email) {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    Result r;
    r.token = hex;
    const int64_t now = _now();
    Stmt s(_db, "INSERT INTO tokens (digest, user_id, created) VALUES (?1, ?2, ?3);");
    if (!s.bind(1, token_digest(r.token)).bind(2, user_id).bind(3, now).run())
        return refuse(500, "The account service could not sign you in. Try again.");
    _wrote();
    // The newest few sign-ins stay; older devices sign in again.
    Stmt cap(_db, "DELETE FROM tokens WHERE user_id = ?1 AND (created <= ?3 OR digest NOT IN (SELECT digest FROM "
                  "tokens WHERE user_id = ?1 ORDER BY created DESC, rowid DESC LIMIT ?2));");
    // rowid settles ties within one second: with a limit of 2 and sign-ins at times 10, 20 and 20,
    // the two at 20 stay. A failure is only logged, because the new token is already stored.
    if (!cap.bind(1, user_id).bind(2, static_cast<int64_t>(TOKENS_PER_USER)).bind(3, now - TOKEN_DAYS * 86400).run())
        Log::warning("hillvane-server: old sign-ins could not be cleared");
    r.email = email;
    r.user_id = user_id;
    return r;
}

// Does not look up whether the email is taken. That waits for register_finish, so a taken address
// costs the same hashing time as a free one.
AccountStore::Result AccountStore::register_check(const std::string& email, const std::string& password,
                                                  const std::string& name) {
    if (!email_fits(email)) return refuse(400, "Enter your email address.");
    if (!password_ok(password)) return refuse(400, "The password must be 8 characters or more.");
    Result r;
    r.email = email;
    r.username = CleanText::clean(name, USER_NAME_MAX);
    return r;
}

AccountStore::Result AccountStore::register_finish(const std::string& email, const std::string& name,
                                                   const std::string& pwhash) {
    if (pwhash.empty()) return refuse(500, "The account service is busy. Try again.");
    {
        // Asked after the hash, as another sign-up for the address may have finished meanwhile.
        // The braces finalise this query before the insert.
        Stmt s(_db, "SELECT id FROM users WHERE email = ?1;");
        if (s.bind(1, email).step() == SQLITE_ROW) return refuse(400, SIGN_UP_REFUSED);
    }
    Stmt s(_db, "INSERT INTO users (email, name, pwhash, created) VALUES (?1, ?2, ?3, ?4);");
    if (!s.bind(1, email).bind(2, name).bind(3, pwhash).bind(4, _now()).run()) {
        const int code = sqlite3_extended_errcode(_db);
        // Another connection to the database could add the address between the query and the
        // insert; the UNIQUE column then decides, and the answer has the same words.
        if (code == SQLITE_CONSTRAINT_UNIQUE) return refuse(400, SIGN_UP_REFUSED);
        return refuse(500, "The account service could not create the account. Try again.");
    }
    _wrote();
    // The row id is read before _issue inserts its token, which would otherwise replace it with
    // the token's own.
    return _issue(sqlite3_last_insert_rowid(_db), email);
}

AccountStore::Result AccountStore::login_lookup(const std::string& email, const std::string& password) {
    Result r;
    r.email = email;
    // Stays in place unless a row is found, so the caller has a hash to verify in each case.
    r.pwhash = _dummy_hash;
    // Either refusal still runs the check (against the dummy hash), so it costs
    // the time a real one does.
    if (!email_fits(email) || password.size() > PASSWORD_BYTES_MAX) return r;
    Stmt s(_db, "SELECT id, pwhash FROM users WHERE email = ?1;");
    if (s.bind(1, email).step() == SQLITE_ROW) {
        r.user_id = s.integer(0);
        r.pwhash = s.text(1);
    }
    return r;
}

AccountStore::Result AccountStore::login_finish(int64_t user_id, const std::string& email) {
    // Reached with no account found only if the dummy hash matched; ids given out by SQLite start
    // at 1.
    if (user_id <= 0) return refuse(401, WRONG);
    return _issue(user_id, email);
}

// The join also refuses a token whose user no longer exists. Use does not renew a token: its age
// runs from the sign-in.
AccountStore::Result AccountStore::who(const std::string& token) {
    if (!token_shape_ok(token)) return refuse(401, NOT_SIGNED_IN);
    Stmt s(_db, "SELECT users.id, users.email, users.name FROM tokens JOIN users ON users.id = tokens.user_id "
                "WHERE tokens.digest = ?1 AND tokens.created > ?2;");
    if (s.bind(1, token_digest(token)).bind(2, _now() - TOKEN_DAYS * 86400).step() != SQLITE_ROW)
        return refuse(401, NOT_SIGNED_IN);
    Result r;
    r.user_id = s.integer(0);
    r.email = s.text(1);
    r.username = s.text(2);
    return r;
}

// Having no save yet is not an error: the status stays 200 and `save` is left as who returned it.
AccountStore::Result AccountStore::save_get(const std::string& token, const std::string& game) {
    Result r = who(token);
    if (r.status != 200) return r;
    Stmt s(_db, "SELECT data, version FROM saves WHERE user_id = ?1 AND game = ?2;");
    if (s.bind(1, r.user_id).bind(2, game).step() == SQLITE_ROW) {
        r.save = s.text(0);
        r.version = s.integer(1);
    }
    return r;
}

AccountStore::Result AccountStore::save_put(const std::string& token, const std::string& game,
                                            const std::string& save_json, int64_t based_on) {
    Result r = who(token);
    if (r.status != 200) return r;
    // With version 7 stored, based_on 7 writes and returns 8. Based on 6 the UPDATE matches no
    // row, and based on 0 the insert meets the existing row and does nothing; both return no row
    // and lead to the 409 below. A negative value overwrites and returns 8. Where nothing is
    // stored, 0 and negative values create version 1. Test and write are one statement, so no
    // other write can come between them.
    const char* sql =
        based_on < 0    ? "INSERT INTO saves (user_id, game, data, version, updated) VALUES (?1, ?2, ?3, 1, ?4) "
                          "ON CONFLICT (user_id, game) DO UPDATE SET data = excluded.data, "
                          "version = saves.version + 1, updated = excluded.updated RETURNING version;"
        : based_on == 0 ? "INSERT INTO saves (user_id, game, data, version, updated) VALUES (?1, ?2, ?3, 1, "
                          "?4) ON CONFLICT (user_id, game) DO NOTHING RETURNING version;"
                        : "UPDATE saves SET data = ?3, version = version + 1, updated = ?4 WHERE user_id = "
                          "?1 AND game = ?2 AND version = ?5 RETURNING version;";
    // FULL: a save answered as done is on the disk, even if the machine loses
    // power the moment after.
    _exec("PRAGMA synchronous=FULL;");
    Stmt s(_db, sql);
    s.bind(1, r.user_id).bind(2, game).bind(3, save_json).bind(4, _now());
    // Only the UPDATE has a fifth parameter.
    if (based_on > 0) s.bind(5, based_on);
    // Stepped to its end: the commit (and a full disk's refusal of it) is there.
    const bool written = s.run();
    // Restored before either return, so later token writes do not wait for the disk.
    _exec("PRAGMA synchronous=NORMAL;");
    if (!written) {
        Log::warning(std::string("hillvane-server: a save could not be written: ") + sqlite3_errmsg(_db));
        return refuse(503, "The account service could not save. Try again.");
    }
    // The statement finished without a row, so its condition did not hold; that is a conflict and
    // not a failure.
    if (!s.had_row()) {
        // Another device saved since this one last looked: it must merge first.
        Result now = save_get(token, game);
        Result stale = refuse(409, "Your account has a newer travel log. Merging it first.");
        // The version to merge with; sending it back as based_on lets the next attempt through if
        // nothing else was saved since.
        stale.version = now.version;
        return stale;
    }
    _wrote();
    r.version = s.first_int();
    return r;
}

// Reports success whatever the token was, so signing out twice is no error; a malformed token does
// not reach the database.
AccountStore::Result AccountStore::logout(const std::string& token) {
    Result r;
    if (!token_shape_ok(token)) return r;
    Stmt s(_db, "DELETE FROM tokens WHERE digest = ?1;");
    if (s.bind(1, token_digest(token)).run()) _wrote();
    return r;
}

} // namespace hv
