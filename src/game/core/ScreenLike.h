#pragma once
#include <string>

namespace hv {

// What the title asks of the screens and services that the world makes after it
// (settings, account, lobby, controls list, shop). The world keeps them as plain
// nodes; each one also takes the interface that fits it, and the title finds that
// by a dynamic cast. A screen that does not exist, or takes no interface, counts as
// closed; a service without one as absent.
class ScreenLike {
public:
    virtual ~ScreenLike() = default;
    // Whether it shows now, lying over the title.
    virtual bool is_open() const = 0;
};

// The online lobby: a screen the title can open.
class LobbyLike : public ScreenLike {
public:
    // Shows the lobby and connects to the relay without joining a room.
    virtual void open_lobby() = 0;
};

// The online account, as the title's account button shows it.
class AccountLike {
public:
    virtual ~AccountLike() = default;
    virtual bool signed_in() const = 0;
    // The account's user name; may be empty.
    virtual std::string user_name() const = 0;
};

} // namespace hv
