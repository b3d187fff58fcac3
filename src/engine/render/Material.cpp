/*
 * Builds materials and stores their named shader parameters. Every setter first lets touch_layout
 * compare the new type with the stored one, then replaces the entry, so the layout version moves
 * only when the uniform declarations would change and plain value updates keep it. Getters never
 * convert: a missing key or another type yields the fallback.
 */
#include "engine/render/Material.h"

namespace hv {

std::shared_ptr<Material> Material::standard(const glm::vec4& albedo) {
    auto m = std::make_shared<Material>();
    m->albedo = albedo;
    return m;
}

std::shared_ptr<Material> Material::shader(const std::string& name, const std::string& fragment_code) {
    auto m = std::make_shared<Material>();
    m->kind = Kind::SHADER;
    m->name = name;
    m->fragment_code = fragment_code;
    return m;
}

// One counter serves all materials. It is raised before it is returned, so the first number is 1
// and 0 is never given out.
uint64_t Material::next_layout_version() {
    // Materials are made and changed on the main thread only.
    static uint64_t last = 0;
    return ++last;
}

// Must run before _params[key], which would insert a default FLOAT entry and make a new float look
// already known. An array's length is part of its GLSL declaration, so going from 4 to 8 values
// takes a new version while 4 other values do not.
void Material::touch_layout(const std::string& key, MaterialParam::Type t, size_t array_size) {
    auto it = _params.find(key);
    if (it == _params.end() || it->second.type != t ||
        (t == MaterialParam::Type::FLOAT_ARRAY && it->second.array.size() != array_size))
        _layout_version = next_layout_version();
}

void Material::set_float(const std::string& key, float value) {
    touch_layout(key, MaterialParam::Type::FLOAT, 0);
    MaterialParam& p = _params[key];
    // Starting afresh drops what an earlier type left behind, such as a texture reference.
    p = MaterialParam();
    p.type = MaterialParam::Type::FLOAT;
    p.f = value;
}

void Material::set_vec(const std::string& key, const glm::vec4& value) {
    touch_layout(key, MaterialParam::Type::VEC4, 0);
    MaterialParam& p = _params[key];
    p = MaterialParam();
    p.type = MaterialParam::Type::VEC4;
    p.v = value;
}

void Material::set_texture(const std::string& key, std::shared_ptr<Texture> tex) {
    touch_layout(key, MaterialParam::Type::TEXTURE, 0);
    MaterialParam& p = _params[key];
    p = MaterialParam();
    p.type = MaterialParam::Type::TEXTURE;
    p.texture = std::move(tex);
}

void Material::set_float_array(const std::string& key, std::vector<float> values) {
    touch_layout(key, MaterialParam::Type::FLOAT_ARRAY, values.size());
    MaterialParam& p = _params[key];
    p = MaterialParam();
    p.type = MaterialParam::Type::FLOAT_ARRAY;
    p.array = std::move(values);
}

float Material::get_float(const std::string& key, float fallback) const {
    auto it = _params.find(key);
    return it != _params.end() && it->second.type == MaterialParam::Type::FLOAT ? it->second.f : fallback;
}

glm::vec4 Material::get_vec(const std::string& key, const glm::vec4& fallback) const {
    auto it = _params.find(key);
    return it != _params.end() && it->second.type == MaterialParam::Type::VEC4 ? it->second.v : fallback;
}

std::shared_ptr<Texture> Material::get_texture(const std::string& key) const {
    auto it = _params.find(key);
    return it != _params.end() && it->second.type == MaterialParam::Type::TEXTURE ? it->second.texture : nullptr;
}

std::vector<float> Material::get_float_array(const std::string& key) const {
    auto it = _params.find(key);
    return it != _params.end() && it->second.type == MaterialParam::Type::FLOAT_ARRAY ? it->second.array
                                                                                      : std::vector<float>();
}

} // namespace hv
