#pragma once
#include "engine/audio/AudioVoice.h"
#include "engine/core/Node.h"

namespace hv {

// A sound heard the same everywhere: music, engine layers, clicks, voices.
class AudioPlayer : public Node, public AudioVoice {
public:
    // `server` null plays through AudioServer::main().
    explicit AudioPlayer(std::string name = "AudioPlayer", AudioServer* server = nullptr)
        : Node(std::move(name)), AudioVoice(this, server) {}
};

} // namespace hv
