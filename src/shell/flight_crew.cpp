// flight_crew.cpp -- worker threads that each draw one flight frame at a
// time on a scene of their own; the caller takes the frames in order.
#include "shell/flight_crew.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "render/flight.h"

namespace {

using Clock = std::chrono::steady_clock;

// Frames start at most this often: no display shows more.
constexpr Clock::duration FASTEST_FRAME = std::chrono::microseconds(1'000'000 / 120);

struct FrameWorker {
    std::unique_ptr<Scene> scene;
    Camera camera{};
    std::uint32_t startState = 0;
    bool asked = false;  // a frame to draw
    bool drawn = false;  // drawn and not yet taken
    Clock::duration took{};
    std::thread thread;
};

}  // namespace

struct FlightCrew {
    std::mutex mutex;
    std::condition_variable changed;
    bool ending = false;
    std::vector<std::unique_ptr<FrameWorker>> workers;
    std::deque<FrameWorker*> order;  // started, oldest first
    Clock::duration average{};
    // Without workers: the frame drawn in the caller's scene, not yet taken.
    bool drawnHere = false;
    Camera hereCamera{};

    ~FlightCrew()
    {
        {
            const std::lock_guard lock(mutex);
            ending = true;
            changed.notify_all();
        }
        for (auto& worker : workers)
            worker->thread.join();
    }
};

namespace {

void workerRun(FlightCrew& crew, FrameWorker& worker)
{
    std::unique_lock lock(crew.mutex);
    for (;;) {
        crew.changed.wait(lock, [&] { return crew.ending || worker.asked; });
        if (crew.ending)
            return;
        lock.unlock();
        const Clock::time_point start = Clock::now();
        drawFlightFrame(*worker.scene, worker.camera, worker.startState);
        const Clock::duration took = Clock::now() - start;
        lock.lock();
        worker.took = took;
        worker.asked = false;
        worker.drawn = true;
        crew.changed.notify_all();
    }
}

int crewWorkers(const FlightCrew& crew)
{
    return crew.workers.empty() ? 1 : static_cast<int>(crew.workers.size());
}

bool crewHasRoom(const FlightCrew& crew)
{
    return crew.workers.empty() ? !crew.drawnHere : crew.order.size() < crew.workers.size();
}

int framesInFlight(const FlightCrew& crew)
{
    return crew.workers.empty() ? static_cast<int>(crew.drawnHere) : static_cast<int>(crew.order.size());
}

void startFrame(FlightCrew& crew, Scene& scene, const Camera& camera, std::uint32_t startState)
{
    if (crew.workers.empty()) {
        const Clock::time_point start = Clock::now();
        drawFlightFrame(scene, camera, startState);
        crew.average = Clock::now() - start;
        crew.drawnHere = true;
        crew.hereCamera = camera;
        return;
    }
    const std::lock_guard lock(crew.mutex);
    for (auto& worker : crew.workers) {
        if (worker->asked || worker->drawn)
            continue;
        worker->scene->settings = scene.settings;
        worker->camera = camera;
        worker->startState = startState;
        worker->asked = true;
        crew.order.push_back(worker.get());
        crew.changed.notify_all();
        return;
    }
}

// Whether the oldest frame is drawn, waiting for it until `deadline`.
bool oldestFrameReady(FlightCrew& crew, Clock::time_point deadline)
{
    if (crew.workers.empty())
        return crew.drawnHere;
    std::unique_lock lock(crew.mutex);
    return !crew.order.empty() &&
           crew.changed.wait_until(lock, deadline, [&] { return crew.order.front()->drawn; });
}

// The oldest frame, once drawn, into `scene`, and its camera.
void takeFrame(FlightCrew& crew, Scene& scene, Camera& camera)
{
    if (crew.workers.empty()) {
        crew.drawnHere = false;
        camera = crew.hereCamera;
        return;
    }
    std::unique_lock lock(crew.mutex);
    FrameWorker& worker = *crew.order.front();
    crew.changed.wait(lock, [&] { return worker.drawn; });
    // The worker leaves its scene alone until it is asked again.
    scene.screen = worker.scene->screen;
    scene.randomState = worker.scene->randomState;
    camera = worker.camera;
    crew.average = crew.average == Clock::duration{} ? worker.took : (3 * crew.average + worker.took) / 4;
    worker.drawn = false;
    crew.order.pop_front();
}

}  // namespace

void EndFlightCrew::operator()(FlightCrew* crew) const
{
    delete crew;
}

FlightCrewPtr makeFlightCrew(const Scene& scene, int workers)
{
    FlightCrewPtr crew(new FlightCrew);
    for (int k = 0; k < workers; ++k) {
        auto worker = std::make_unique<FrameWorker>();
        worker->scene = makeSceneLike(scene);
        try {
            worker->thread = std::thread(workerRun, std::ref(*crew), std::ref(*worker));
        } catch (const std::system_error&) {
            break;  // the ones started do the work
        }
        crew->workers.push_back(std::move(worker));
    }
    return crew;
}

void flyFrames(FlightCrew& crew, Scene& scene, std::uint32_t startState,
               const std::function<NextFrame(Camera&)>& next, const std::function<void(const Camera&)>& show)
{
    Clock::time_point nextStart = Clock::now();
    bool going = true;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (going && crewHasRoom(crew) && now >= nextStart) {
            Camera camera{};
            const NextFrame frame = next(camera);
            going = frame != NextFrame::end;
            nextStart = now + FASTEST_FRAME;
            if (frame == NextFrame::draw) {
                startFrame(crew, scene, camera, startState);
                nextStart = now + std::max(FASTEST_FRAME, crew.average / crewWorkers(crew));
            }
            continue;
        }
        if (framesInFlight(crew) == 0) {
            if (!going)
                return;
            idle();  // nothing moves yet
            continue;
        }
        // Until the oldest frame is drawn, or the next may start first.
        if (going && crewHasRoom(crew) && !oldestFrameReady(crew, nextStart))
            continue;
        Camera camera{};
        takeFrame(crew, scene, camera);
        show(camera);
    }
}
