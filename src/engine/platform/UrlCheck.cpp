/*
 * Judges a link by its prefix, the first host character and a scan for unwanted bytes.
 */
#include "engine/platform/UrlCheck.h"

namespace hv {

bool is_openable_url(const std::string& url) {
    if (url.size() > 2048) return false;
    size_t start = 0;
    // The match is case-sensitive, so an upper-case scheme is refused.
    if (url.compare(0, 8, "https://") == 0)
        start = 8;
    else if (url.compare(0, 7, "http://") == 0)
        start = 7;
    else
        return false;
    if (start >= url.size() || url[start] == '/' || url[start] == '@') return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\\' || c == '<' || c == '>' || c == '`') return false;
    return true;
}

} // namespace hv
