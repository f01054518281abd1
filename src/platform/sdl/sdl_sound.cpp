// sdl_sound.cpp -- the desktop speaker: the beep as a 500 Hz square wave for
// 500 ms through SDL audio, and a silent 500 ms wait when there is none.
//
// The device is opened at the first beep and kept, paused between beeps.
// The tone is queued whole at the rate the device granted; the program
// waits the 500 ms by the clock, presenting and pumping events meanwhile.
//
// Without a sound server or card, ALSA's library would print its own error
// lines (eight of them) while SDL tries it; its error handler is set to say
// nothing, and one line of ours tells that the beep is silent.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// The speaker's tone: 500 Hz for 500 ms.
constexpr int TONE_HERTZ = 500;
constexpr int TONE_MILLISECONDS = 500;
constexpr std::int64_t TONE_NANOSECONDS = std::int64_t{TONE_MILLISECONDS} * 1'000'000;
// About a fifth of full scale: clearly heard, not harsh.
constexpr std::int16_t AMPLITUDE = 6000;
// The tone is queued in pieces of this many samples.
constexpr int CHUNK_SAMPLES = 2048;
// Left playing this long after the tone's end before pausing, so the
// device's own buffer drains first.
constexpr std::int64_t DRAIN_NANOSECONDS = 250'000'000;
// How long one sleep of the wait may last.
constexpr int WAIT_SLICE_MILLISECONDS = 10;

// The audio device and the tone in flight.
struct Sound {
    bool tried = false;  // opening was attempted; a failure or removal stays
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec format{};  // what the device was opened with
    bool playing = false;
    std::int64_t toneEnd = 0;
};
Sound sound;

// One piece of the tone, reused for every piece.
std::array<std::int16_t, CHUNK_SAMPLES> chunk;

// ALSA's library-wide error handler: its complaints are summed up by ours.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void noSoundDevice()
{
    consoleError(std::string("quarvel: no sound device (") + SDL_GetError() + "); the beep is a silent pause");
}

bool openSound()
{
    if (sound.tried)
        return sound.device != 0;
    sound.tried = true;
    snd_lib_error_set_handler(ignoreAlsaError);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        noSoundDevice();
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    // Any rate is welcome (the wave is made for it); SDL converts the rest.
    sound.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &sound.format, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (sound.device == 0) {
        noSoundDevice();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// Queue 500 ms of the square wave; false if the device refused it.
bool queueTone()
{
    const std::int64_t rate = sound.format.freq;
    const std::int64_t total = rate * TONE_MILLISECONDS / 1000;
    for (std::int64_t start = 0; start < total; start += CHUNK_SAMPLES) {
        const int count = static_cast<int>(std::min<std::int64_t>(CHUNK_SAMPLES, total - start));
        for (int i = 0; i < count; ++i) {
            // Sample n lies in half period n * 2 * 500 / rate; even halves are high.
            const std::int64_t half = (start + i) * 2 * TONE_HERTZ / rate;
            chunk[static_cast<std::size_t>(i)] = half % 2 == 0 ? AMPLITUDE : static_cast<std::int16_t>(-AMPLITUDE);
        }
        if (SDL_QueueAudio(sound.device, chunk.data(), static_cast<Uint32>(count) * sizeof(std::int16_t)) != 0)
            return false;
    }
    return true;
}

void stopTone()
{
    if (sound.device != 0) {
        SDL_PauseAudioDevice(sound.device, 1);
        SDL_ClearQueuedAudio(sound.device);
    }
    sound.playing = false;
}

}  // namespace

void soundDeviceRemoved(const SDL_AudioDeviceEvent& event)
{
    if (event.iscapture != 0 || sound.device == 0 || event.which != sound.device)
        return;
    SDL_CloseAudioDevice(sound.device);
    sound.device = 0;
    sound.playing = false;
}

void soundService()
{
    if (!sound.playing || nowNanoseconds() < sound.toneEnd + DRAIN_NANOSECONDS)
        return;
    if (SDL_GetQueuedAudioSize(sound.device) == 0) {
        SDL_PauseAudioDevice(sound.device, 1);
        sound.playing = false;
    }
}

void soundShutdown()
{
    if (sound.device != 0)
        SDL_CloseAudioDevice(sound.device);
    if (sound.tried && SDL_WasInit(SDL_INIT_AUDIO) != 0)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sound = Sound{};
}

SDL_AudioDeviceID soundDevice() { return sound.device; }
SDL_AudioSpec soundFormat() { return sound.format; }

void beep()
{
    if (openSound()) {
        stopTone();
        if (queueTone()) {
            SDL_PauseAudioDevice(sound.device, 0);
            sound.playing = true;
        } else {
            stopTone();
        }
    }
    const std::int64_t start = nowNanoseconds();
    sound.toneEnd = start + TONE_NANOSECONDS;
    for (;;) {
        pumpEvents();
        const std::int64_t left = sound.toneEnd - nowNanoseconds();
        if (left <= 0 || quitRequested())
            break;
        videoPresentIfDue(true);
        const auto milliseconds = static_cast<int>((left + 999'999) / 1'000'000);
        waitEvents(std::min(milliseconds, WAIT_SLICE_MILLISECONDS));
    }
    if (quitRequested())
        stopTone();
}
