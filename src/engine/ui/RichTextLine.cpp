/*
 * Parses a line with colour and picture tags into items, each either a run of text in one colour
 * or a picture, and lays them side by side. items() does the parsing and is called anew by
 * content_width(), get_minimum_size() and draw(), so nothing needs refreshing after a member
 * changes. An item with empty text is a picture; measuring and drawing both rely on that. Tags
 * that can't be parsed are shown as written.
 */
#include "engine/ui/RichTextLine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/core/Vfs.h"
#include "engine/ui/TextShaper.h"
#include "engine/ui/Translation.h"
#include "engine/ui/Utf8.h"

namespace hv {

namespace {

bool parse_color(const std::string& s, glm::vec4& out) {
    static const std::map<std::string, glm::vec4> NAMED = {
        {"white", {1, 1, 1, 1}},           {"black", {0, 0, 0, 1}},
        {"red", {1, 0.25f, 0.25f, 1}},     {"green", {0.45f, 0.85f, 0.55f, 1}},
        {"yellow", {1, 0.9f, 0.3f, 1}},    {"gold", {0.96f, 0.74f, 0.2f, 1}},
        {"gray", {0.66f, 0.7f, 0.72f, 1}}, {"grey", {0.66f, 0.7f, 0.72f, 1}}};
    auto it = NAMED.find(s);
    if (it != NAMED.end()) {
        out = it->second;
        return true;
    }
    // Takes #rrggbb or #rrggbbaa, opaque without the last pair: #ff8000 gives about 1, 0.5, 0, 1.
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    // Checked up front, since strtol would quietly stop at a bad digit.
    for (size_t i = 1; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    auto byte = [&](size_t at) { return std::strtol(s.substr(at, 2).c_str(), nullptr, 16) / 255.0f; };
    out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
    return true;
}

bool parse_size(const std::string& s, glm::vec2& out) {
    const size_t x = s.find('x');
    // Both sides need digits: "24x16" gives 24 by 16, while "x16", "24x" and "1x2x3" fail.
    if (x == std::string::npos || x == 0 || x + 1 >= s.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (i != x && !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    if (x > 4 || s.size() - x - 1 > 4) return false; // nothing over 9999
    out = {static_cast<float>(std::atoi(s.substr(0, x).c_str())),
           static_cast<float>(std::atoi(s.substr(x + 1).c_str()))};
    return true;
}

std::shared_ptr<Texture> image_for(const std::string& path) {
    static std::map<std::string, std::shared_ptr<Texture>> cache;
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    std::string norm;
    std::shared_ptr<Texture> tex;
    // Only the game's own files: the path goes through the file system's checks.
    if (Vfs::normalize(path, norm) && Vfs::main().exists(norm)) tex = Texture::load(norm, false);
    // A failed load is stored as null too, so a missing picture isn't looked up again on each
    // frame. The cache is static and keeps its textures.
    cache[path] = tex;
    return tex;
}

} // namespace

RichTextLine::RichTextLine(std::string name) : Control(std::move(name)) { mouse_filter = MouseFilter::IGNORE; }

// Only the opening bracket needs it, as a lone ] is plain text to items(): "a[b]" becomes
// "a[lb]b]" and is shown as "a[b]" again.
std::string RichTextLine::escape(const std::string& plain) {
    std::string out;
    out.reserve(plain.size());
    for (char c : plain) {
        if (c == '[')
            out += "[lb]";
        else
            out.push_back(c);
    }
    return out;
}

// For example, "a[color=red]b[/color][lb]" gives "a" in the base colour, "b" in red and "[" in the
// base colour.
std::vector<RichTextLine::Item> RichTextLine::items() const {
    const std::string src = Utf8::sanitize(auto_translate ? Translation::tr(text) : text);
    std::vector<Item> out;
    // A stack, so colours nest. The base colour at the bottom is never popped, which keeps back()
    // valid; a surplus [/color] is shown as text.
    std::vector<glm::vec4> colors{look.color};
    std::string run;
    auto flush = [&] {
        // Never emits an empty run, which would pass for a picture.
        if (run.empty()) return;
        Item it;
        it.text = run;
        it.color = colors.back();
        out.push_back(it);
        run.clear();
    };
    size_t i = 0;
    while (i < src.size()) {
        if (src[i] != '[') {
            run.push_back(src[i++]);
            continue;
        }
        const size_t close = src.find(']', i);
        if (close == std::string::npos) {
            // A bracket that is never closed makes the rest of the line plain text.
            run += src.substr(i);
            break;
        }
        const std::string tag = src.substr(i + 1, close - i - 1);
        const std::string whole = src.substr(i, close - i + 1);
        glm::vec4 col;
        glm::vec2 sz;
        if (tag == "lb" || tag == "rb") {
            run.push_back(tag == "lb" ? '[' : ']');
            i = close + 1;
        } else if (tag.rfind("color=", 0) == 0 && parse_color(tag.substr(6), col)) {
            // The run so far must go out before the stack changes, or it would take the new
            // colour.
            flush();
            colors.push_back(col);
            i = close + 1;
        } else if (tag == "/color" && colors.size() > 1) {
            flush();
            colors.pop_back();
            i = close + 1;
        } else if (tag == "img" || (tag.rfind("img=", 0) == 0 && parse_size(tag.substr(4), sz))) {
            // Without its end tag only the opening tag turns into text, and parsing goes on right
            // behind it.
            const size_t end = src.find("[/img]", close + 1);
            if (end == std::string::npos) {
                run += whole;
                i = close + 1;
                continue;
            }
            flush();
            Item it;
            it.image_path = src.substr(close + 1, end - close - 1);
            it.image = image_for(it.image_path);
            it.color = colors.back();
            // Without a given size the texture's own is used, or a square of the font size when it
            // failed to load.
            if (tag == "img") {
                if (it.image)
                    sz = {static_cast<float>(it.image->width()), static_cast<float>(it.image->height())};
                else
                    sz = {font_size, font_size};
            }
            it.image_size = sz;
            out.push_back(it);
            i = end + 6;
        } else {
            run += whole;
            i = close + 1;
        }
    }
    flush();
    return out;
}

float RichTextLine::content_width() const {
    float w = 0.0f;
    // Must add up the same widths by which draw() moves x, or centred and right-aligned lines
    // shift.
    for (auto& it : items())
        w += it.text.empty() ? it.image_size.x : TextShaper::shape(used_font(), it.text, font_size).width;
    return w;
}

glm::vec2 RichTextLine::get_minimum_size() const {
    // The height starts from a shaped empty line, so pictures can only raise it.
    float w = 0.0f, h = TextShaper::shape(used_font(), std::string(), font_size).height();
    for (auto& it : items()) {
        if (it.text.empty()) {
            w += it.image_size.x;
            h = std::max(h, it.image_size.y);
        } else {
            w += TextShaper::shape(used_font(), it.text, font_size).width;
        }
    }
    return {w, h};
}

void RichTextLine::draw(UiPainter& p) {
    const auto list = items();
    const float total = content_width();
    const ShapedLine probe = TextShaper::shape(used_font(), std::string(), font_size);
    float x = 0.0f;
    // Content wider than the control starts at a negative x: 140 in a width of 100 starts at -20
    // when centred and at -40 when right-aligned.
    if (horizontal_alignment == HAlign::CENTER)
        x = (size().x - total) * 0.5f;
    else if (horizontal_alignment == HAlign::RIGHT)
        x = size().x - total;
    const float baseline = (size().y - probe.height()) * 0.5f + probe.ascent;
    // Works out to half the control's height, so pictures and text share one centre line.
    const float mid = baseline - probe.ascent + probe.height() * 0.5f;
    for (auto& it : list) {
        if (it.text.empty()) {
            // A picture sits on the text's middle; its shadow is the text's.
            const glm::vec4 r{x, mid - it.image_size.y * 0.5f, it.image_size.x, it.image_size.y};
            if (it.image) p.texture_rect(it.image, r);
            // Moves on even when the texture is missing, so its place stays empty and the items
            // behind it keep their positions.
            x += it.image_size.x;
            continue;
        }
        ShapedLine line = TextShaper::shape(used_font(), it.text, font_size);
        // Only the colour differs per run; the other settings of look apply to the whole line.
        TextLook lk = look;
        lk.color = it.color;
        p.text(line, {x, baseline}, lk);
        x += line.width;
    }
}

} // namespace hv
