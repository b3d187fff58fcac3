/*
 * Reads UTF-8 one code point at a time through decode(), on which valid_utf8() and clean() are
 * built and which answers 0 for a broken sequence. clean() filters, trims and then cuts, in that
 * order, so dropped characters do not count towards the limit. email_ok() looks at single bytes,
 * as it lets only ASCII through. No state is kept between calls.
 */
#include "server/CleanText.h"

namespace hv {

namespace CleanText {

namespace {

// Decodes one code point at `i`; 0 bytes when the sequence is not valid UTF-8.
size_t decode(const std::string& s, size_t i, char32_t& out) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        out = c;
        return 1;
    }
    size_t len = 0;
    // `min` is the lowest code point that needs this many bytes. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong; C3 A9 gives (3 << 6) | 0x29 = 0xE9 and passes.
    char32_t cp = 0, min = 0;
    if ((c >> 5) == 6) {
        len = 2, cp = c & 0x1f, min = 0x80;
    } else if ((c >> 4) == 14) {
        len = 3, cp = c & 0x0f, min = 0x800;
    } else if ((c >> 3) == 30) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d >> 6) != 2) return 0;
        cp = (cp << 6) | (d & 0x3f);
    }
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    out = cp;
    return len;
}

} // namespace

bool valid_utf8(const std::string& s) {
    char32_t c;
    for (size_t i = 0; i < s.size();) {
        const size_t n = decode(s, i, c);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

size_t characters(const std::string& s) {
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx, so counting all the others counts code points.
    for (unsigned char c : s)
        n += (c >> 6) != 2;
    return n;
}

bool hidden_or_control(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x180e || (c >= 0x200b && c <= 0x200f) ||
           (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x2069) || c == 0xfeff;
}

std::string clean(const std::string& s, size_t n) {
    std::string kept;
    char32_t c;
    for (size_t i = 0; i < s.size();) {
        const size_t len = decode(s, i, c);
        if (len == 0) break;
        if (!hidden_or_control(c)) kept.append(s, i, len);
        i += len;
    }
    auto trim = [](const std::string& t) {
        const size_t a = t.find_first_not_of(' ');
        return a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(' ') - a + 1);
    };
    kept = trim(kept);
    std::string out;
    size_t chars = 0;
    // `kept` holds whole decoded characters only, so decode() cannot fail here. The cut may leave
    // a blank at the end, hence the second trim: "ab cd" cut to 3 is "ab ", then "ab".
    for (size_t i = 0; i < kept.size() && chars < n; ++chars) {
        const size_t len = decode(kept, i, c);
        out.append(kept, i, len);
        i += len;
    }
    return trim(out);
}

bool email_ok(const std::string& email) {
    const size_t at = email.find('@');
    if (at == std::string::npos || at == 0 || at > 64 || email.find('@', at + 1) != std::string::npos) return false;
    for (unsigned char c : email)
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '(' || c == ')' || c == ',' || c == ':' || c == ';' ||
            c == '<' || c == '>' || c == '[' || c == ']' || c == '\\')
            return false;
    const std::string domain = email.substr(at + 1);
    const size_t dot = domain.rfind('.');
    return !domain.empty() && dot != std::string::npos && dot > 0 && dot + 1 < domain.size() && domain[0] != '.' &&
           domain.find("..") == std::string::npos && email[at - 1] != '.' && email[0] != '.';
}

} // namespace CleanText

} // namespace hv
