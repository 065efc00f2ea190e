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
class SpriteController : public engine::ChangeNotifier {
 public:
  // The caller already holds the atlas reference that the controller then owns.
  SpriteController(SpriteAtlasRef atlas, ClipTableRef clips, std::string atlasKey,
                   engine::TickerProvider& vsync);
  // Disposes when the owner has not done so yet.
  ~SpriteController() override;

  // Loads (or joins the load of, or takes) the shared sheet and makes a controller on it.
  // A failed load fails the future with the loader's error; no controller is made.
  static engine::Future<std::shared_ptr<SpriteController>> fromAssets(
      ClipTableRef clips, const engine::AssetBundle& bundle, const std::string& imagePath,
      const std::string& jsonPath, engine::TickerProvider& vsync);
  // A controller on the sheet when someone already holds it, else null (no reference taken).
  static std::shared_ptr<SpriteController> fromLoaded(ClipTableRef clips,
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
  engine::TickerProvider& vsync() const { return *_vsync; }
  const SpriteAtlasRef& atlas() const { return _atlas; }
  const ClipTableRef& clips() const { return _clips; }
  const std::string& atlasKey() const { return _atlasKey; }

  // The shown sheet frame; meaningful while `isActive`.
  int currentFrameIndex() const { return _animator->currentFrame(); }
  bool isActive() const { return _animator->currentClip().has_value(); }

  // Disposes the animator, then gives the atlas reference back. Called once, by the owner.
  void dispose();
  bool disposed() const { return _disposed; }

 private:
  // Constructs on an atlas reference already taken; gives it back if construction fails.
  static std::shared_ptr<SpriteController> _holding(SpriteAtlasRef atlas, ClipTableRef clips,
                                                    const std::string& imagePath,
                                                    engine::TickerProvider& vsync);
  void _onRenderFrame() { notifyListeners(); }

  engine::TickerProvider* _vsync;
  SpriteAtlasRef _atlas;
  ClipTableRef _clips;
  std::string _atlasKey;
  std::unique_ptr<SpriteAnimator> _animator;
  bool _disposed = false;
};

}  // namespace tuvo
