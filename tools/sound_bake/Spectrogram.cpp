/*
 * Mixes a buffer down to mono, takes a 4096-point spectrum for each pixel column and returns the
 * picture as PNG bytes. It works in two passes: the first fills a grid of decibel values and finds
 * the loudest, the second colours each cell relative to that peak. Colours therefore compare
 * levels within one picture, not between two sounds.
 */
#include "Spectrogram.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include <stb_image_write.h>

namespace hv {
namespace Spectrogram {

namespace {

constexpr int FFT_N = 4096;

// In-place radix-2 transform; the length must be a power of two, as FFT_N is.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Puts the input into bit-reversed order, as the merging below expects: with n = 8, index 1
    // (001) trades places with 4 (100). The i < j test keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2 * SoundDsp::PI / double(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

// Black, deep blue, red, yellow, white.
void colour(double v, unsigned char* px) {
    static const double stops[5][3] = {{0, 0, 0}, {20, 20, 120}, {200, 40, 40}, {250, 210, 40}, {255, 255, 255}};
    v = std::clamp(v, 0.0, 1.0) * 4.0;
    // Capped at 3 so that v = 1 blends fully into the last stop instead of reading past the table.
    const int i = std::min(int(v), 3);
    const double f = v - i;
    for (int c = 0; c < 3; ++c)
        px[c] = (unsigned char)std::lround(stops[i][c] + (stops[i + 1][c] - stops[i][c]) * f);
}

void append(void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
}

} // namespace

std::string png(const SoundBuffer& s, bool loop) {
    const int64_t n = s.frames();
    if (n <= 0 || s.channels <= 0) return {};
    std::vector<float> mono(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < s.channels; ++c)
            sum += s.data[size_t(i * s.channels + c)];
        mono[size_t(i)] = sum / float(s.channels);
    }
    // The stretch shown: a one-shot whole; a loop's last and first few seconds
    // (at most four seconds of it, its length twice over for a short one).
    const int64_t span = loop ? std::min<int64_t>(2 * n, SoundDsp::samples(4.0)) : n;
    // Puts the seam at the middle column: a 3 s loop has n = 144000 and span = 192000, so the view
    // starts at 48000 and reaches frame 144000 halfway.
    const int64_t first = loop ? n - span / 2 : 0;
    auto at = [&](int64_t i) -> float {
        if (loop) {
            // Windows near the left edge can ask for negative frames, and the remainder keeps
            // their sign.
            i %= n;
            if (i < 0) i += n;
            return mono[size_t(i)];
        }
        return i >= 0 && i < n ? mono[size_t(i)] : 0.0f;
    };

    std::vector<double> db(size_t(WIDTH) * HEIGHT, -200.0);
    std::vector<std::complex<double>> buf(FFT_N);
    double top = -200.0;
    for (int x = 0; x < WIDTH; ++x) {
        const int64_t centre = first + span * x / WIDTH;
        for (int k = 0; k < FFT_N; ++k) {
            // A Hann window tapers both ends of the slice, so its cut edges do not smear energy
            // across the spectrum.
            const double w = 0.5 - 0.5 * std::cos(2 * SoundDsp::PI * k / (FFT_N - 1));
            buf[size_t(k)] = w * at(centre - FFT_N / 2 + k);
        }
        fft(buf);
        for (int y = 0; y < HEIGHT; ++y) {
            // Equal steps in y are equal frequency ratios: row 0 is 16 kHz, the bottom row 40 Hz.
            const double hz = 40.0 * std::pow(16000.0 / 40.0, double(HEIGHT - 1 - y) / (HEIGHT - 1));
            // At 48000 Hz, 1000 Hz falls on bin 85.33, so bins 85 and 86 are blended two to one.
            const double bin = hz * FFT_N / s.rate;
            const int b = std::clamp(int(bin), 1, FFT_N / 2 - 2);
            const double f = bin - b;
            const double m = std::abs(buf[size_t(b)]) * (1 - f) + std::abs(buf[size_t(b + 1)]) * f;
            // The small offset keeps log10 away from zero and sets a floor of -180 dB.
            const double d = 20.0 * std::log10(m + 1e-9);
            db[size_t(y) * WIDTH + x] = d;
            top = std::max(top, d);
        }
    }
    std::vector<unsigned char> px(size_t(WIDTH) * HEIGHT * 3);
    // The peak maps to 1 (white), 40 dB below it to 0.5 (red), and 80 dB or more below it to
    // black.
    for (size_t i = 0; i < db.size(); ++i)
        colour((db[i] - (top - 80.0)) / 80.0, &px[i * 3]);
    if (loop)
        for (int y = 0; y < 8; ++y) {
            unsigned char* p = &px[(size_t(y) * WIDTH + WIDTH / 2) * 3];
            p[0] = 0;
            p[1] = 255;
            p[2] = 120;
        }
    std::string out;
    // An empty result is how a failed write reaches SoundBake::run, which then stops the bake.
    if (!stbi_write_png_to_func(append, &out, WIDTH, HEIGHT, 3, px.data(), WIDTH * 3)) return {};
    return out;
}

} // namespace Spectrogram
} // namespace hv
