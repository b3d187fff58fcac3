#pragma once

namespace hv {

class Input;

// The game's own input map: the keys of the drive, the walk and the screens, as
// the HUD's key hints tell them. The program installs it at start; the world adds
// the few actions it needs on top when they are missing.
class InputMap {
public:
    static void install(Input& in);
};

} // namespace hv
