#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/event_loop.h"
#include "engine/core/lifetime.h"
#include "engine/core/scoped_current.h"
#include "engine/core/timer.h"

namespace engine {

enum class SchedulerPhase {
  idle,                 // no frame is being produced
  transientCallbacks,   // tickers and other one-frame callbacks
  midFrameMicrotasks,   // microtasks queued by the transient callbacks
  persistentCallbacks,  // build, layout, paint
  postFrameCallbacks,   // callbacks after the frame
};

// Produces frames on the display's cadence, only while something asked for one: between
// requests it holds no timer at all. The frame time stamp is the frame's vsync instant in
// microseconds since the scheduler started; it is the same for every callback of one frame
// and stays readable between frames as the last frame's stamp.
class FrameScheduler : public CurrentSlot<FrameScheduler> {
 public:
  using FrameCallback = std::function<void(Duration timeStamp)>;
  static constexpr const char* kCurrentName = "frame scheduler";

  explicit FrameScheduler(EventLoop& loop, int framesPerSecond = 60);
  ~FrameScheduler();
  FrameScheduler(const FrameScheduler&) = delete;
  FrameScheduler& operator=(const FrameScheduler&) = delete;

  // Asks for one frame at the next vsync instant. Repeated requests before it are one request.
  void scheduleFrame();
  bool hasScheduledFrame() const { return _frameTimer.isActive(); }

  Duration frameTimeStamp() const { return _timeStamp; }
  // The stamp of the frame a request made at frame time `stamp` would get: the first vsync
  // instant at or after it that no frame has used yet.
  Duration vsyncStampAtOrAfter(Duration stamp) const;
  // The first vsync instant at or after `stamp`, whether or not a frame has used it: where a
  // wake planned earlier for `stamp` would have come.
  Duration vsyncInstantAtOrAfter(Duration stamp) const;
  // The stamp of the frame that a wake aimed at the vsync instant `wakeVsync` produces when
  // its timer runs at `at` (frame-time scale): that instant's, or, when the timer ran late, the
  // latest vsync instant that has passed. As if no frame had been produced meanwhile.
  Duration wakeFrameStamp(Duration wakeVsync, Duration at) const;
  // For a timer aimed at the vsync instant `stamp`, while its callback runs: a frame asked for
  // meanwhile takes that instant's frame at once, although the instant has passed (timers fire
  // late, by milliseconds on a busy machine), instead of waking the loop once more for the next
  // vsync; when a later vsync instant has passed too, the frame takes the latest of them.
  // Cleared with nullopt.
  void setWakeVsync(std::optional<Duration> stamp);
  // The loop's monotonic clock on the frame time stamps' scale (µs since the scheduler
  // started). A frame that runs late reads more than its stamp here.
  Duration currentTime() const { return Duration(_loop.nowMicros() - _origin); }
  SchedulerPhase phase() const { return _phase; }
  std::uint64_t frameCount() const { return _frameCount; }
  // Transient callbacks run so far (every ticker tick is one): the cost side of a frame.
  std::uint64_t transientCallbackRuns() const { return _transientRuns; }
  // Expires when this scheduler is destroyed (another may later take its address).
  Lifetime::Token lifetime() const { return _lifetime.token(); }

  // Runs once, in the next frame; schedules that frame. Returns an id for cancelling.
  int scheduleFrameCallback(FrameCallback callback);
  void cancelFrameCallback(int id);
  bool hasFrameCallback(int id) const {
    return _transient.count(id) != 0 || _inFlight.count(id) != 0;
  }
  std::size_t transientCallbackCount() const { return _transient.size(); }

  // Runs in every frame, after the transient callbacks and their microtasks.
  int addPersistentFrameCallback(FrameCallback callback);
  void removePersistentFrameCallback(int id);

  // Runs once, after the next frame; does not by itself ask for a frame.
  void addPostFrameCallback(FrameCallback callback);

  // Produces a frame now, stamped with the current vsync instant (tests and backends).
  void handleFrame();

  // The one object of type T this scheduler keeps for the frames it produces (the view layer
  // keeps its components waiting for a build here), made as `T(*this)` on first use. So a
  // scheduler of a test or of another host has state of its own, and it ends with the
  // scheduler: the objects go, the newest first, once the scheduler has left the current slot.
  // One that goes may still look up another.
  template <typename T>
  T& attachment() {
    for (const Attachment& attached : _attachments) {
      if (attached.type == std::type_index(typeid(T))) {
        return *static_cast<T*>(attached.object.get());
      }
    }
    // Made before it joins the list: its constructor may look up attachments of its own.
    auto object = std::make_shared<T>(*this);
    _attachments.push_back(Attachment{std::type_index(typeid(T)), object});
    return *object;
  }

  // The stamp of the frame a request made now would get: the frame already asked for, or the
  // next vsync instant no frame has used (the wake's instant while a wake runs).
  Duration nextFrameStamp() const;

  // Shared wakes. Everyone who naps until the same instant of frame time joins one wake, and
  // one one-shot timer serves them all: the first joiner arms it `delay` from now, aimed at the
  // vsync instant `vsync`; later joiners keep it. When it fires, the joiners' callbacks run in
  // joining order with that vsync instant as the wake's (see setWakeVsync), and the frame they
  // asked for is produced right there, in the same wake-up, when its instant has come: a nap
  // that ends in a frame change costs the loop one wake-up, not a wake and then a frame timer.
  struct WakeTicket {
    std::int64_t target = 0;
    std::uint64_t id = 0;
  };
  WakeTicket joinWake(Duration target, Duration vsync, Duration delay, Task onWake);
  // Leaves a wake that has not fired; the last joiner to leave cancels its timer. A ticket of
  // a wake that fired or was left already is ignored.
  void leaveWake(const WakeTicket& ticket);
  // Distinct nap instants that hold a pending wake timer.
  std::size_t pendingWakeCount() const { return _wakes.size(); }

 private:
  struct Attachment {
    std::type_index type;
    std::shared_ptr<void> object;
  };

  std::int64_t vsyncAt(std::int64_t index) const;
  std::int64_t firstVsyncAtOrAfter(std::int64_t instant) const;
  std::int64_t firstVsyncIndexAtOrAfter(std::int64_t instant) const;
  // The vsync index a frame asked for now gets (armFrame's choice).
  std::int64_t nextFrameIndex() const;
  void produceFrame(std::int64_t vsyncIndex);
  void armFrame();
  void fireWake(std::int64_t target);

  struct SharedWake {
    Duration vsync{0};
    Timer timer;
    std::vector<std::pair<std::uint64_t, Task>> joiners;  // in joining order
  };

  EventLoop& _loop;
  int _fps;
  std::int64_t _origin;
  std::int64_t _lastVsyncIndex = -1;
  Duration _timeStamp{0};
  SchedulerPhase _phase = SchedulerPhase::idle;
  std::uint64_t _frameCount = 0;
  std::uint64_t _transientRuns = 0;
  bool _explicitRequest = false;
  std::optional<std::int64_t> _wakeVsyncIndex;
  Timer _frameTimer;
  std::int64_t _armedIndex = -1;              // the vsync index of the frame _frameTimer produces
  std::map<std::int64_t, SharedWake> _wakes;  // by target frame time, µs
  std::uint64_t _nextWakeId = 1;
  int _nextId = 1;
  std::map<int, FrameCallback> _transient;
  std::map<int, FrameCallback> _inFlight;
  std::map<int, FrameCallback> _persistent;
  std::vector<FrameCallback> _postFrame;
  Lifetime _lifetime;
  // A few at most: looked up by type in a plain list.
  std::vector<Attachment> _attachments;
};

extern template class CurrentSlot<FrameScheduler>;

}  // namespace engine
