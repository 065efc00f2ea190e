/*
 * Makes sprite controllers on a shared sheet and tears them down. fromAssets hands the loader's
 * future to a detached coroutine, deliver, which completes a completer whose future the caller
 * holds; the provider's alive token, taken when the request is made, decides whether a controller
 * is still built once the sheet arrives. fromLoaded builds one at once from a sheet that is
 * already held. dispose runs once, from the owner or the destructor, and works in a fixed order.
 */
#include "app/core/animations/sprite_controller.h"

#include "engine/core/errors.h"

namespace tuvo {
namespace {

using ControllerRef = std::shared_ptr<SpriteController>;

// Waits for the sheet, then makes the controller, unless the provider went away meanwhile:
// then the reference goes straight back and nobody is told (the asker is gone).
engine::Future<void> deliver(engine::Future<SpriteAtlasHandle> pending, ClipTableRef clips,
                             engine::TickerProvider* vsync, engine::Lifetime::Token vsyncAlive,
                             engine::Completer<ControllerRef> result) {
  try {
    // A failed load throws here and lands in the catch below, so the caller's future fails with
    // the loader's own error.
    SpriteAtlasHandle atlas = co_await pending;
    // Once the token has expired, `vsync` dangles, and building the controller would dereference
    // it.
    if (vsyncAlive.expired()) {
      atlas.reset();
      // Nobody is left to wait, so the future is marked ignored before it fails, and its
      // StateError goes unreported.
      result.future().ignore();
      result.completeError(
          engine::StateError("The ticker provider was disposed before the sprite sheet loaded"));
      co_return;
    }
    result.complete(std::make_shared<SpriteController>(std::move(atlas), std::move(clips), *vsync));
  } catch (...) {
    // The same silencing applies to a load error that arrives after the provider is gone.
    if (vsyncAlive.expired()) result.future().ignore();
    result.completeError(std::current_exception());
  }
}

}  // namespace

// The initialisers run in the order the members are declared, so `_atlas` and `_atlasKey` are
// copied from `_reference` before anything moves it. `_atlas` is a separate copy so it stays
// readable after dispose resets the handle.
SpriteController::SpriteController(SpriteAtlasHandle atlas, ClipTableRef clips,
                                   engine::TickerProvider& vsync)
    : _vsync(&vsync),
      _vsyncAlive(vsync.aliveToken()),
      _reference(std::move(atlas)),
      _atlas(_reference.atlas()),
      _clips(std::move(clips)),
      _atlasKey(_reference.imagePath()),
      _animator(std::make_unique<SpriteAnimator>(
          _clips, [this] { _onRenderFrame(); }, vsync)) {}

SpriteController::~SpriteController() {
  dispose();
}

engine::Future<ControllerRef> SpriteController::fromAssets(
    ClipTableRef clips, SpriteAtlasLoader& atlases, const engine::AssetBundle& bundle,
    const std::string& imagePath, const std::string& jsonPath, engine::TickerProvider& vsync) {
  engine::Completer<ControllerRef> result;
  // The coroutine's own future is dropped, because deliver catches everything and reports only
  // through `result`.
  deliver(atlases.fromAssets(bundle, imagePath, jsonPath), std::move(clips), &vsync,
          vsync.aliveToken(), result)
      .ignore();
  return result.future();
}

ControllerRef SpriteController::fromLoaded(ClipTableRef clips, SpriteAtlasLoader& atlases,
                                           const std::string& imagePath,
                                           engine::TickerProvider& vsync) {
  SpriteAtlasHandle atlas = atlases.take(imagePath);
  // The handle is also empty while a load is still in flight, so this returns null then and takes
  // no reference.
  if (!atlas) return nullptr;
  // Should construction throw, the handle gives the reference back.
  return std::make_shared<SpriteController>(std::move(atlas), std::move(clips), vsync);
}

// The animator goes first so that no render callback notifies after this point. The reference is
// then given back, which may free the image. The listeners are dropped last.
void SpriteController::dispose() {
  if (_disposed) return;
  _disposed = true;
  _animator->dispose();
  _reference.reset();
  removeAllListeners();
}

}  // namespace tuvo
