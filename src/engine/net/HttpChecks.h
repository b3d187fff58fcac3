#pragma once
// The checks a request passes before it goes out, the same on the desktop and in
// the browser.
#include <string>

namespace hv::http {

// A request method: one to sixteen capital letters.
bool valid_method(const std::string& m);
// One "Name: value" header line: a plain name, and no line breaks or NULs anywhere.
bool valid_header(const std::string& h);

} // namespace hv::http
