#pragma once
#include <cstddef>
#include <string>

namespace hv {

// The service's rules for text from outside: names, chat, e-mail addresses and
// passwords. Everything here counts in characters (UTF-8 code points), never in
// bytes, and never cuts a character in half.
namespace CleanText {

// Whether `s` is well-formed UTF-8 (no overlong forms, no surrogates).
bool valid_utf8(const std::string& s);
// Code points in `s`, which must be valid UTF-8.
size_t characters(const std::string& s);
// Characters that change how the text around them is shown or hide in it:
// controls (C0, DEL, C1), bidirectional overrides and isolates, zero-width
// characters and line or paragraph separators.
bool hidden_or_control(char32_t c);
// Text cut to at most n characters, hidden and control characters dropped,
// blanks trimmed. Invalid UTF-8 ends the text where it starts.
std::string clean(const std::string& s, size_t n);
// A plain address: one at sign, printable ASCII without blanks, a dotted domain.
bool email_ok(const std::string& email);

} // namespace CleanText

} // namespace hv
