#pragma once
// The checks a request passes before it goes out, the same on the desktop and in
// the browser.
#include <string>

#include "engine/net/HttpRequest.h"

namespace hv::http {

// A request method: one to sixteen capital letters.
bool valid_method(const std::string& m);
// One "Name: value" header line: a plain name, and no line breaks or NULs anywhere.
bool valid_header(const std::string& h);
// Why a request to an address of this scheme ("" when the address is not
// well formed) with these options cannot go out, or nullptr when it can.
const char* request_error(const std::string& scheme, const HttpRequest::Options& o);

} // namespace hv::http
