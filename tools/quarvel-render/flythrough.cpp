// flythrough.cpp -- quarvel-render's flight: the map made once, the frames
// rendered by worker threads, the film written in frame order.
//
// Each worker has a scene of its own: a copy of the run's scene as the map
// left it (settings, heights, the random state frames start from), so it
// shares nothing it writes. Worker k renders frames k, k + N, k + 2N, ...
// into a short queue of its own; the main thread takes them in frame order,
// which also paces the workers. A stop asked for (a signal, a failed film)
// ends every worker after the frame under way (a flight frame is drawn
// whole, some tens of milliseconds).
#include <sched.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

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

// A few frames in flight per worker, so that none waits on a slow film.
constexpr std::size_t QUEUED_FRAMES = 4;

// The signal that asked us to stop (Ctrl+C, kill), 0 while none has.
volatile std::sig_atomic_t stopSignal = 0;

void noteStop(int signal)
{
    stopSignal = signal;
}

void catchStops()
{
    struct sigaction action {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

using Frame = std::array<std::uint8_t, SCREEN_BYTES>;

// One worker: its scene, and the frames it has drawn that the film has not
// taken yet, under its mutex.
struct Worker {
    std::unique_ptr<Scene> scene;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Frame> frames;
    bool finished = false;  // every frame of its share drawn, or stopped
};

// The workers, and the stop they all obey.
struct Crew {
    std::vector<std::unique_ptr<Worker>> workers;
    std::atomic<bool> stopping{false};
};

int coreCount()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

void workerRun(Crew& crew, Worker& worker, std::size_t first, std::size_t step,
               const std::vector<EyePoint>& eyes, std::uint32_t startState)
{
    Scene& scene = *worker.scene;
    for (std::size_t i = first; i < eyes.size() && !crew.stopping; i += step) {
        {
            std::unique_lock lock(worker.mutex);
            worker.changed.wait(lock, [&] { return worker.frames.size() < QUEUED_FRAMES || crew.stopping; });
        }
        placeEye(scene, eyes[i]);
        drawFlightFrame(scene, cameraOfEye(eyes[i]), startState);
        if (crew.stopping)
            break;  // nobody takes it
        const std::lock_guard lock(worker.mutex);
        worker.frames.push_back(scene.screen);
        worker.changed.notify_all();
    }
    const std::lock_guard lock(worker.mutex);
    worker.finished = true;
    worker.changed.notify_all();
}

// Start `count` workers, each on a copy of `scene`.
void startWorkers(Crew& crew, const Scene& scene, int count, const std::vector<EyePoint>& eyes,
                  std::uint32_t startState)
{
    for (int k = 0; k < count; ++k) {
        crew.workers.push_back(std::make_unique<Worker>());
        crew.workers.back()->scene = makeSceneLike(scene);
    }
    for (int k = 0; k < count; ++k) {
        Worker& worker = *crew.workers[static_cast<std::size_t>(k)];
        worker.thread = std::thread(workerRun, std::ref(crew), std::ref(worker), static_cast<std::size_t>(k),
                                    static_cast<std::size_t>(count), std::cref(eyes), startState);
    }
}

// Stop the workers where they are and wait for them.
void stopWorkers(Crew& crew)
{
    crew.stopping = true;
    for (auto& worker : crew.workers) {
        const std::lock_guard lock(worker->mutex);
        worker->changed.notify_all();
    }
    for (auto& worker : crew.workers)
        if (worker->thread.joinable())
            worker->thread.join();
}

// The next frame of `worker` into `frame`; false when a stop was asked for.
bool takeFrame(Worker& worker, Frame& frame)
{
    std::unique_lock lock(worker.mutex);
    // A signal does not wake a wait: look for one now and then.
    while (!worker.changed.wait_for(lock, std::chrono::milliseconds(50),
                                    [&] { return !worker.frames.empty() || worker.finished; })) {
        if (stopSignal != 0)
            return false;
    }
    if (worker.frames.empty())
        return false;
    frame = worker.frames.front();
    worker.frames.pop_front();
    worker.changed.notify_all();
    return true;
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
bool collectFrames(Scene& scene, Crew& crew, const std::vector<EyePoint>& eyes, const RenderRequest& request,
                   Film& film, std::string& error)
{
    Progress progress{isatty(STDERR_FILENO) == 1 && !request.quiet, std::chrono::steady_clock::now(), {}};
    Frame frame{};
    // Each frame's texts name its own eye.
    RenderRequest named = request;
    for (std::size_t i = 0; i < eyes.size(); ++i) {
        if (!takeFrame(*crew.workers[i % crew.workers.size()], frame)) {
            if (stopSignal == 0)
                error = "a worker stopped before its frames were done";
            return false;
        }
        placeEye(scene, eyes[i]);
        named.eyeX = eyes[i].x;
        named.eyeY = eyes[i].y;
        named.eyeLevel = eyes[i].level;
        named.heading = eyes[i].heading;
        if (!addFrame(scene, film, named, frame, error))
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
        eyes = straightFlight(requestEye(scene, request), flight);
    if (flight.clearance)
        followGround(scene, eyes, *flight.clearance);
    const std::uint32_t startState = scene.randomState;

    const int jobs =
        std::min<long>(flight.jobs != 0 ? flight.jobs : coreCount(), static_cast<long>(eyes.size()));
    catchStops();
    Crew crew;
    startWorkers(crew, scene, jobs, eyes, startState);
    Film film;
    film.kind = filmKindOf(request.output);
    film.output = request.output;
    film.fps = flight.fps;
    film.aspect = request.aspect;
    std::string error;
    bool ok = openFilm(film, error) && collectFrames(scene, crew, eyes, request, film, error);
    ok = ok && stopSignal == 0;
    stopWorkers(crew);
    if (ok && !finishFilm(film, error))
        ok = false;
    if (ok)
        return 0;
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
