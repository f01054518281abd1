// flythrough.cpp -- quarvel-render's flight: the map made once, the frames
// rendered by worker processes, the film written in frame order.
//
// The program keeps its whole state in globals (settings, grids, screen,
// random state, the renderers' tables), so frames are rendered in parallel
// by processes forked after the map is made: each worker starts with the
// map and the random state as they are, shares nothing it writes, and needs
// no change to the core. Worker k renders frames k, k + N, k + 2N, ... and
// hands each whole picture back through a pipe of its own; the parent reads
// them in frame order, which also paces the workers.
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "film.h"
#include "flight.h"
#include "module_loader.h"
#include "outputs.h"
#include "picture/png_export.h"
#include "render/flight.h"
#include "render/render_palette.h"
#include "scene/random_source.h"
#include "scene/scene.h"
#include "scene_run.h"

namespace {

// A few frames in flight per worker, so that none waits on a slow read.
constexpr int PIPE_BYTES = 4 * SCREEN_BYTES;

// The signal that asked us to stop (Ctrl+C, kill), 0 while none has.
volatile std::sig_atomic_t stopSignal = 0;

void noteStop(int signal)
{
    stopSignal = signal;
}

// Interrupted reads return at once, so a stop is seen between frames.
void catchStops()
{
    struct sigaction action {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

struct Worker {
    pid_t pid = -1;
    int frames = -1;  // the read end of its pipe
};

int coreCount()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

bool writeAll(int descriptor, const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = write(descriptor, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// False at the end of the pipe, on an error, or when a stop was asked for.
bool readAll(int descriptor, std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = read(descriptor, bytes, size);
        if (got < 0 && errno == EINTR && stopSignal == 0)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

void placeEye(Scene& scene, const EyePoint& eye)
{
    scene.settings.eyeX = eye.x;
    scene.settings.eyeY = eye.y;
    scene.settings.eyeLevel = eye.level;
}

[[noreturn]] void workerRun(Scene& scene, int output, std::size_t first, std::size_t step,
                            const std::vector<EyePoint>& eyes, std::uint32_t startState)
{
    // A worker never outlives the run.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (std::size_t i = first; i < eyes.size(); i += step) {
        placeEye(scene, eyes[i]);
        drawFlightFrame(scene, startState);
        if (!writeAll(output, scene.screen.data(), scene.screen.size()))
            _exit(1);
    }
    _exit(0);
}

// Start `count` workers; false (with none left running) when one cannot be.
bool startWorkers(Scene& scene, std::vector<Worker>& workers, int count, const std::vector<EyePoint>& eyes,
                  std::uint32_t startState)
{
    std::fflush(nullptr);  // nothing buffered is written twice
    for (int k = 0; k < count; ++k) {
        int ends[2];
        if (pipe(ends) != 0)
            return false;
        fcntl(ends[0], F_SETPIPE_SZ, PIPE_BYTES);
        const pid_t pid = fork();
        if (pid == 0) {
            close(ends[0]);
            for (const Worker& other : workers)
                close(other.frames);
            workerRun(scene, ends[1], static_cast<std::size_t>(k), static_cast<std::size_t>(count), eyes,
                      startState);
        }
        close(ends[1]);
        if (pid < 0) {
            close(ends[0]);
            return false;
        }
        workers.push_back({pid, ends[0]});
    }
    return true;
}

// Close the pipes and wait for every worker; `kill` ends them first. True
// when all of them finished their frames.
bool stopWorkers(std::vector<Worker>& workers, bool kill)
{
    bool allDone = true;
    for (Worker& worker : workers) {
        close(worker.frames);
        if (kill)
            ::kill(worker.pid, SIGKILL);
    }
    for (Worker& worker : workers) {
        int status = 0;
        while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
        }
        allDone = allDone && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    workers.clear();
    return allDone;
}

// One indexed PNG per frame, each as the single picture's PNG; the names
// written so far, for removing them when the film is abandoned.
struct FrameFiles {
    std::vector<std::string> written;
    std::string failed;  // the frame that could not be written, which the message names
};

// Every kind of film behind one set of calls: GIF and video through their
// modules, into a file the program opened; PNG frames by the program itself.
struct Film {
    FilmKind kind = FilmKind::gif;
    std::string output;
    int fps = 30;
    bool aspect = false;
    const QuarvelFilmModule* module = nullptr;
    void* encoder = nullptr;  // the module's film, while it is open
    FileHandle file;
    FrameFiles frames;
};

bool openFilm(Film& film, std::string& error)
{
    if (film.kind == FilmKind::pngFrames)
        return true;
    film.module = filmModule(film.kind, error);
    if (film.module == nullptr)
        return false;
    if (const int status = createTemporary(film.output, film.file); status != FILE_OK) {
        error = std::strerror(status);
        return false;
    }
    const std::string path = writablePath(film.file);
    const std::vector<std::uint8_t> palette = filmPalette();
    const QuarvelFilmSettings settings{film.kind == FilmKind::mp4    ? QUARVEL_FILM_MP4
                                       : film.kind == FilmKind::webm ? QUARVEL_FILM_WEBM
                                                                     : QUARVEL_FILM_GIF,
                                       film.file.descriptor,
                                       path.c_str(),
                                       film.fps,
                                       film.aspect ? 1 : 0,
                                       palette.data()};
    QuarvelMessage message{};
    film.encoder = film.module->open(&settings, &message);
    if (film.encoder == nullptr)
        error = message.text;
    return film.encoder != nullptr;
}

bool addFrame(Scene& scene, Film& film, const RenderRequest& request,
              std::span<const std::uint8_t, SCREEN_BYTES> pixels, std::string& error)
{
    if (film.kind != FilmKind::pngFrames) {
        QuarvelMessage message{};
        if (film.module->addFrame(film.encoder, pixels.data(), &message) != 0)
            return true;
        error = message.text;
        return false;
    }
    // The texts name this frame's eye, as the single picture's do.
    std::vector<std::uint8_t> png;
    if (!encodePicturePng(pixels, buildRenderPalette(paletteKind), request.aspect, sceneTexts(scene, request),
                          png)) {
        error = "cannot encode the PNG";
        return false;
    }
    const std::string name = frameName(film.output, static_cast<long>(film.frames.written.size()) + 1);
    if (!writeFileReplacing(name, png, error)) {
        film.frames.failed = name;
        return false;
    }
    film.frames.written.push_back(name);
    return true;
}

bool finishFilm(Film& film, std::string& error)
{
    if (film.kind == FilmKind::pngFrames)
        return true;
    QuarvelMessage message{};
    const bool finished = film.module->finish(film.encoder, &message) != 0;
    film.encoder = nullptr;  // freed either way
    if (!finished) {
        error = message.text;
        return false;
    }
    if (const int commit = commitFile(film.file); commit != FILE_OK) {
        error = std::strerror(commit);
        return false;
    }
    return true;
}

void abandonFilm(Film& film)
{
    if (film.kind == FilmKind::pngFrames) {
        for (const std::string& name : film.frames.written)
            std::remove(name.c_str());
        film.frames.written.clear();
        return;
    }
    if (film.encoder != nullptr)
        film.module->abandon(film.encoder);
    film.encoder = nullptr;
    discardFile(film.file);
}

// "frame 120 of 500, 410 frames/s" over itself, on a terminal only.
struct Progress {
    bool shown = false;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point last;
};

void showProgress(Progress& progress, std::size_t done, std::size_t total)
{
    if (!progress.shown)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (done != total && now - progress.last < std::chrono::milliseconds(100))
        return;
    progress.last = now;
    const double seconds = std::chrono::duration<double>(now - progress.start).count();
    std::fprintf(stderr, "\r%.*s: frame %zu of %zu, %.0f frames/s ", static_cast<int>(PROGRAM.size()),
                 PROGRAM.data(), done, total, seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
    if (done == total)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Frames from the workers into the film, in order; false with `error` set
// (or a stop signal noted) when the run cannot go on.
bool collectFrames(Scene& scene, std::vector<Worker>& workers, const std::vector<EyePoint>& eyes,
                   const RenderRequest& request, Film& film, std::string& error)
{
    Progress progress{isatty(STDERR_FILENO) == 1 && !request.quiet, std::chrono::steady_clock::now(), {}};
    std::array<std::uint8_t, SCREEN_BYTES> frame{};
    for (std::size_t i = 0; i < eyes.size(); ++i) {
        if (!readAll(workers[i % workers.size()].frames, frame.data(), frame.size())) {
            error = "a worker stopped before its frames were done";
            return false;
        }
        placeEye(scene, eyes[i]);
        if (!addFrame(scene, film, request, frame, error))
            return false;
        if (stopSignal != 0)
            return false;
        showProgress(progress, i + 1, eyes.size());
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> filmPalette()
{
    const auto palette = buildRenderPalette(paletteKind);
    std::vector<std::uint8_t> widened(palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i)
        widened[i] = widenComponent(palette[i]);
    return widened;
}

int flyScene(Scene& scene, const RenderRequest& request)
{
    const FlightRequest& flight = request.flight;
    std::vector<EyePoint> eyes;
    if (!flight.pathFile.empty())
        if (const int status = readFlightPath(flight.pathFile, eyes); status != 0)
            return status;
    if (!setUpScene(scene, request))
        return failure("not enough memory for the map");
    // The noise is drawn anew for every frame; unasked, the film is still.
    if (!request.jitter)
        scene.settings.jitter = 0;
    makeMap(scene, request);
    if (flight.to)
        eyes = straightFlight({scene.settings.eyeX, scene.settings.eyeY, scene.settings.eyeLevel}, flight);
    if (flight.clearance)
        followGround(scene, eyes, *flight.clearance);
    const std::uint32_t startState = scene.randomState;

    const int jobs =
        std::min<long>(flight.jobs != 0 ? flight.jobs : coreCount(), static_cast<long>(eyes.size()));
    std::vector<Worker> workers;
    if (!startWorkers(scene, workers, jobs, eyes, startState)) {
        const std::string reason = std::strerror(errno);
        stopWorkers(workers, true);
        return failure("cannot start the workers: " + reason);
    }
    catchStops();
    Film film;
    film.kind = filmKindOf(request.output);
    film.output = request.output;
    film.fps = flight.fps;
    film.aspect = request.aspect;
    std::string error;
    bool ok = openFilm(film, error) && collectFrames(scene, workers, eyes, request, film, error);
    ok = ok && stopSignal == 0 && stopWorkers(workers, false);
    if (ok && !finishFilm(film, error))
        ok = false;
    if (ok)
        return 0;
    stopWorkers(workers, true);
    abandonFilm(film);
    if (stopSignal != 0) {
        // Nothing is left behind; end as the signal would have.
        std::signal(stopSignal, SIG_DFL);
        std::raise(stopSignal);
    }
    if (error.empty())
        error = "a worker failed";
    const std::string& failed = film.frames.failed.empty() ? request.output : film.frames.failed;
    return failure("cannot write '" + failed + "': " + error);
}
