/*
 * Compares the height of the viewing eye with the moving lake surface on each update and switches
 * the picture and sound between air and water. The veil fades in and out through amount, while fog
 * and low-pass change at once on crossing. The air's fog is saved on going under and written back
 * on surfacing. setup has to come first, since update does nothing without it.
 */
#include "game/nature/Underwater.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioBus.h"
#include "engine/audio/AudioServer.h"
#include "engine/core/Node3D.h"
#include "engine/render/Camera.h"
#include "engine/render/Environment.h"
#include "engine/render/Renderer.h"
#include "engine/ui/ColorRect.h"
#include "engine/ui/UiLayer.h"
#include "game/nature/Waves.h"

namespace hv {

void Underwater::setup(const Lake& lake) {
    _lake = lake;
    _set_up = true;
    // Over the 3D view, beneath the HUD and every menu.
    _layer = add<UiLayer>("UnderwaterLayer", -1);
    _veil = _layer->add<ColorRect>("UnderwaterVeil", glm::vec4(0.05f, 0.28f, 0.26f, 0.0f));
    _veil->set_full_rect();
    _veil->mouse_filter = MouseFilter::IGNORE;
    _veil->hide();
}

bool Underwater::overlay_shown() const { return _veil && _veil->visible(); }

glm::vec4 Underwater::veil_colour() const { return _veil ? _veil->color : glm::vec4(0.0f); }

float Underwater::water_over(const glm::vec3& p) const {
    // The negated comparison also turns away a NaN depth, which a plain <= 0 test would let
    // through.
    if (!_set_up || !_lake.depth_at || !(_lake.depth_at(p.x, p.z) > 0.0f)) return 0.0f;
    const float clock = _lake.clock ? _lake.clock() : 0.0f;
    return std::max(_lake.water_y + Waves::height(p.x, p.z, clock) - p.y, 0.0f);
}

glm::vec3 Underwater::_eye(bool& have) const {
    have = true;
    // The camera drawing the view; the chase camera stands in without a renderer.
    if (Renderer* r = Renderer::current())
        if (const Camera* c = r->main_view().camera) return c->global_position();
    if (const Node3D* cam = _set_up && _lake.camera ? _lake.camera() : nullptr) return cam->global_position();
    have = false;
    return glm::vec3(0.0f);
}

void Underwater::process(double dt) {
    // While the world is stopped nothing is updated, so a view that was under water keeps its
    // veil, fog and muffling.
    if (!_set_up || !_lake.running || !_lake.running()) return;
    update(float(dt));
}

void Underwater::update(float dt) {
    if (!_set_up) return;
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    bool have = false;
    const glm::vec3 eye = _eye(have);
    if (!have) return;
    depth = water_over(eye);
    const bool under = depth > UNDER_AT;
    // At 6 per second a full fade takes a sixth of a second, and a long frame stops at the limits.
    amount = under ? std::min(1.0f, amount + 6.0f * dt) : std::max(0.0f, amount - 6.0f * dt);
    if (_veil) _veil->set_visible(amount > 0.001f);
    Environment* env = _lake.env;
    // Saved only on the first frame under; saving again later could store the water's fog as the
    // air's.
    if (under && !_saved && env) _saved = Saved{env->fog_density, env->fog_sky_tint, env->fog_color};
    if (amount > 0.001f) {
        const float day = std::clamp(_lake.daylight ? _lake.daylight() : 1.0f, 0.2f, 1.0f);
        overlay_daylight = day;
        // The veil deepens with the water above and darkens with the hour.
        if (_veil)
            _veil->color = glm::vec4(0.05f * day, 0.28f * day, 0.26f * day,
                                     amount * std::clamp(0.45f + 0.05f * depth, 0.45f, 0.75f));
        // Written every frame under water, so values set earlier in the frame by others don't
        // show. The veil's opacity above grows with depth: 0.55 at 2 m, and its 0.75 limit from 6
        // m down.
        if (under && env) {
            env->fog_density = 0.085f;
            env->fog_sky_tint = 1.0f;
            env->fog_color = glm::vec3(0.06f, 0.3f, 0.28f) * day;
        }
    }
    if (!under && _saved) {
        if (env) {
            env->fog_density = _saved->density;
            env->fog_sky_tint = _saved->sky_affect;
            env->fog_color = _saved->colour;
        }
        _saved.reset();
    }
    AudioBus* master = AudioServer::main().bus(AudioServer::MASTER);
    if (master && !_lowpass_ready) {
        _lowpass_ready = true;
        master->set_lowpass_cutoff(LOWPASS_HZ);
        master->set_lowpass(false);
    }
    // The filter is touched only on a change of state, not on every frame.
    if (master && under != _muffled) {
        _muffled = under;
        master->set_lowpass(under);
    }
}

} // namespace hv
