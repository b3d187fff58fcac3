#pragma once
#include <string>

namespace hv {

// Whether a text is a plain http(s) link that is safe to hand to the system's
// browser: no other schemes (file:, javascript:, custom handlers), no spaces or
// control characters, a host present.
bool is_openable_url(const std::string& url);

} // namespace hv
