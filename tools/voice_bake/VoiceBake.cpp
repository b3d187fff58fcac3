/*
 * Turns each chosen voice line into an Ogg file by way of an outside speech program. The run
 * writes the words to a scratch text file, starts the program on it, reads back the WAV it leaves,
 * trims the quiet ends, encodes the rest and stores it under the recording's name. Both scratch
 * files are shared by all the recordings, so lines are made strictly one after another. The first
 * failure ends the run with a message, and files already stored stay in place.
 */
#include "VoiceBake.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "SoundFile.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

// POSIX leaves it to the program to declare this; it hands the child our own environment.
extern char** environ;

namespace hv {

namespace {

// Each byte goes through uint8_t first, because a signed char of 0x80 or more would spread its
// sign over the higher bytes. The caller must know that four bytes exist at this offset.
uint32_t u32_at(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t u16_at(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// The Ogg stream number of a file, from its name, so every bake writes the same bytes.
uint32_t serial_of(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    // The top bit is dropped, so the number stays non-negative if held as a signed 32-bit value.
    return h & 0x7fffffffu;
}

// Whether a program name can be started: a path that is executable, or a name found on the PATH.
bool findable(const std::string& program) {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    // The test is <= so that an empty last entry counts too: for "/bin:" the second pass starts at
    // 5, the length, finds no colon and tries ".", the usual meaning of an empty PATH entry.
    while (at <= rest.size()) {
        size_t end = rest.find(':', at);
        if (end == std::string::npos) end = rest.size();
        const std::string dir = end > at ? rest.substr(at, end - at) : ".";
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

} // namespace

std::vector<std::string> VoiceBake::speaker_args(const std::string& program, const VoiceLines::Recording& r,
                                                 const std::string& text_file, const std::string& wav_file) {
    const bool hindi = r.lang == "hi";
    const bool woman = r.gender == 'f';
    const std::string voice = std::string(hindi ? "hi" : "en") + (woman ? "+f3" : "+m3");
    return {program, "-v", voice, "-s", hindi ? "140" : "150", "-p", woman ? "55" : "42",
            "-b", "1", "-f", text_file, "-w", wav_file};
}

int VoiceBake::run_program(const std::vector<std::string>& args, std::string& error) {
    if (args.empty() || args[0].empty()) {
        error = "no program to run";
        return -1;
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawnp returns the error number itself, so strerror gets rc and not errno.
    if (rc != 0) {
        error = args[0] + " could not be started: " + std::strerror(rc);
        return -1;
    }
    int status = 0;
    // A signal to this process can interrupt the wait; EINTR means try again. Waiting also ensures
    // the program has ended before its WAV is read.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = args[0] + ": lost track of the program";
            return -1;
        }
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    error = args[0] + " was stopped by a signal";
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

bool VoiceBake::read_wav(const std::string& b, SoundBuffer& out, std::string& error) {
    out = SoundBuffer{};
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        error = "not a WAV file";
        return false;
    }
    int channels = 0, rate = 0, bits = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const size_t len = u32_at(b, at + 4);
        const size_t body = at + 8;
        // A chunk may claim more bytes than the file holds; this is the part really there.
        const size_t have = std::min(len, b.size() - body);
        if (id == "fmt " && have >= 16) {
            if (u16_at(b, body) != 1) {
                error = "the WAV is not PCM";
                return false;
            }
            channels = u16_at(b, body + 2);
            rate = int(u32_at(b, body + 4));
            bits = u16_at(b, body + 14);
        } else if (id == "data") {
            // Also stops a data chunk that comes before any format chunk, as channels is then
            // still 0.
            if (channels < 1 || channels > 2 || bits != 16 || rate < 8000 || rate > 192000) {
                error = "unexpected WAV layout";
                return false;
            }
            // A synthesiser that streams may leave the length unset: take what is there.
            const size_t n = (len == 0 || len == 0xffffffffu ? b.size() - body : have) / 2;
            out.channels = channels;
            out.rate = rate;
            // Drops an incomplete last frame: 7 samples in stereo become 6.
            out.data.resize(n - n % size_t(channels));
            for (size_t i = 0; i < out.data.size(); ++i)
                out.data[i] = float(int16_t(u16_at(b, body + 2 * i))) / 32768.0f;
            return true;
        }
        // RIFF chunks start on even offsets, so a chunk of 5 bytes is followed by one pad byte
        // that its length leaves out.
        at = body + len + (len & 1);
    }
    error = "the WAV holds no sound";
    return false;
}

void VoiceBake::trim(SoundBuffer& s) {
    const int64_t frames = s.frames();
    if (frames == 0) return;
    // A frame counts as loud when any one channel passes the threshold, about 131 steps of the
    // 16-bit range, so stereo channels are cut together.
    auto loud = [&](int64_t f) {
        for (int c = 0; c < s.channels; ++c)
            if (std::fabs(s.data[size_t(f * s.channels + c)]) > 0.004f) return true;
        return false;
    };
    int64_t first = 0, last = frames - 1;
    while (first < frames && !loud(first))
        ++first;
    while (last > first && !loud(last))
        --last;
    if (first >= frames) return; // silence: left as it is
    // A twentieth of a second: 1102 frames at 22050 Hz. The clamps below shorten it where the
    // recording has less room.
    const int64_t pad = s.rate / 20;
    first = std::max<int64_t>(0, first - pad);
    last = std::min<int64_t>(frames - 1, last + pad);
    std::vector<float> kept(s.data.begin() + first * s.channels, s.data.begin() + (last + 1) * s.channels);
    s.data = std::move(kept);
}

bool VoiceBake::run(const std::string& assets_dir, std::string& error, const std::vector<std::string>& only,
                    const std::string& program) {
    if (assets_dir.empty()) {
        error = "no assets folder given";
        return false;
    }
    if (!findable(program)) {
        error = program + " is not installed: the voices are recorded with it (Debian package espeak-ng; "
                          "`make setup` installs it)";
        return false;
    }
    const std::string dir = Files::join(assets_dir, DIR);
    if (!Files::make_dirs(dir)) {
        error = "cannot make the folder " + dir;
        return false;
    }
    const std::string text_file = Files::join(dir, ".voice_text.txt");
    const std::string wav_file = Files::join(dir, ".voice_take.wav");
    bool ok = true;
    int done = 0;
    for (const VoiceLines::Recording& r : VoiceLines::recordings()) {
        if (!only.empty() && std::find(only.begin(), only.end(), r.file) == only.end()) continue;
        // The words go in through a file, so nothing in them is ever read as an option.
        // A scratch file, so it is written plainly rather than made safe on disk.
        bool wrote = false;
        {
            std::ofstream f(text_file, std::ios::binary | std::ios::trunc);
            f << r.text << "\n";
            // Flushing before the test brings out write errors still hidden in the buffer, and the
            // end of the block closes the file before the program opens it.
            wrote = bool(f.flush());
        }
        if (!wrote) {
            error = "cannot write " + text_file;
            ok = false;
            break;
        }
        // Without this, a program that exits with 0 but writes nothing would leave the previous
        // line's sound to be stored under this name.
        Files::remove(wav_file);
        std::string why;
        const int rc = run_program(speaker_args(program, r, text_file, wav_file), why);
        if (rc != 0) {
            error = r.file + ": " + (rc < 0 ? why : program + " failed with status " + std::to_string(rc));
            ok = false;
            break;
        }
        std::string wav, ogg;
        SoundBuffer s;
        if (!Files::read(wav_file, wav) || !read_wav(wav, s, why)) {
            error = r.file + ": " + program + " wrote no usable sound (" + why + ")";
            ok = false;
            break;
        }
        trim(s);
        if (!SoundFile::ogg_bytes(s, QUALITY, serial_of(r.file), ogg, why)) {
            error = r.file + ": " + why;
            ok = false;
            break;
        }
        const std::string path = Files::join(dir, r.file);
        if (!Files::write_atomic(path, ogg)) {
            error = "cannot write " + path;
            ok = false;
            break;
        }
        ++done;
    }
    // Failures leave the loop by break, not return, so the scratch files are cleared on those
    // paths too.
    Files::remove(text_file);
    Files::remove(wav_file);
    if (ok && done == 0) {
        error = "no line matched";
        return false;
    }
    return ok;
}

} // namespace hv
