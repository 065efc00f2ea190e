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
  // For a timer aimed at the vsync instant `stamp`, while its callback runs: a frame asked for
  // meanwhile takes that instant's frame at once, although the instant has just passed (by at
  // most kLateWakeMicros; timers fire a little late), instead of waking the loop once more for
  // the next vsync. Cleared with nullopt.
  void setWakeVsync(std::optional<Duration> stamp);
  static constexpr std::int64_t kLateWakeMicros = 4000;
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

 private:
  struct Attachment {
    std::type_index type;
    std::shared_ptr<void> object;
  };

  std::int64_t vsyncAt(std::int64_t index) const;
  std::int64_t firstVsyncAtOrAfter(std::int64_t instant) const;
  void produceFrame(std::int64_t vsyncIndex);
  void armFrame();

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
