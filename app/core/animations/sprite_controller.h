#pragma once

#include <memory>
#include <string>

#include "app/core/animations/sprite_animator.h"
#include "app/core/animations/sprite_atlas.h"
#include "app/core/animations/sprite_clip.h"
#include "engine/core/asset_bundle.h"
#include "engine/core/change_notifier.h"
#include "engine/core/future.h"
#include "engine/core/ticker.h"

namespace tuvo {

// What a character view and its flows hold to animate one character: the animator, one
// counted reference to the shared sprite sheet and the character's clip table. Listeners
// hear every change of the shown frame, synchronously; a stop notifies nobody.
//
// Flows share the controller with its view and may outlive the view: `dispose` is final.
// After it nothing plays or notifies, the listeners are gone, `nextLoop` fails with a
// StateError "Animator disposed" and `waitForStop` completes at once.
class SpriteController : public engine::ChangeNotifier {
 public:
  // Owns `atlas` (which may be empty). `vsync` makes the animator's ticker at once; the
  // controller may outlive it.
  SpriteController(SpriteAtlasHandle atlas, ClipTableRef clips, engine::TickerProvider& vsync);
  // Disposes when the owner has not done so yet.
  ~SpriteController() override;

  // Loads (or joins the load of, or takes) the shared sheet through `atlases` and makes a
  // controller on it. A failed load fails the future with the loader's error; no controller is
  // made. When `vsync` (typically the asking view itself) is destroyed before the sheet
  // arrives, the reference goes back at once and the future fails with a StateError that is
  // not reported when nobody waits.
  static engine::Future<std::shared_ptr<SpriteController>> fromAssets(
      ClipTableRef clips, SpriteAtlasLoader& atlases, const engine::AssetBundle& bundle,
      const std::string& imagePath, const std::string& jsonPath, engine::TickerProvider& vsync);
  // A controller on the sheet when someone already holds it in `atlases`, else null (no
  // reference taken).
  static std::shared_ptr<SpriteController> fromLoaded(ClipTableRef clips,
                                                      SpriteAtlasLoader& atlases,
                                                      const std::string& imagePath,
                                                      engine::TickerProvider& vsync);

  void play(const std::string& name, PlayOptions options = {}) { _animator->play(name, options); }
  void stop() { _animator->stop(); }
  void pause() { _animator->pause(); }
  void resume() { _animator->resume(); }
  void setSpeed(double speed) { _animator->setSpeed(speed); }
  void requestExit() { _animator->requestExit(); }
  engine::Future<void> waitForStop() { return _animator->onStopped(); }

  SpriteAnimator& animator() { return *_animator; }
  // The provider that made the animator's ticker, or null once it is gone.
  engine::TickerProvider* vsync() const { return _vsyncAlive.expired() ? nullptr : _vsync; }
  // The shared sheet; it stays readable after dispose, but its image may then be freed.
  const SpriteAtlasRef& atlas() const { return _atlas; }
  const ClipTableRef& clips() const { return _clips; }
  const std::string& atlasKey() const { return _atlasKey; }

  // The shown sheet frame; meaningful while `isActive`.
  int currentFrameIndex() const { return _animator->currentFrame(); }
  bool isActive() const { return _animator->currentClip().has_value(); }

  // Disposes the animator, gives the atlas reference back and drops every listener.
  // Later calls do nothing.
  void dispose();
  bool disposed() const { return _disposed; }

 private:
  void _onRenderFrame() { notifyListeners(); }

  engine::TickerProvider* _vsync;
  engine::Lifetime::Token _vsyncAlive;
  SpriteAtlasHandle _reference;
  SpriteAtlasRef _atlas;
  ClipTableRef _clips;
  std::string _atlasKey;
  std::unique_ptr<SpriteAnimator> _animator;
  bool _disposed = false;
};

}  // namespace tuvo
