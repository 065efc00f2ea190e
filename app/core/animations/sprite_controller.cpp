#include "app/core/animations/sprite_controller.h"

namespace tuvo {

SpriteController::SpriteController(SpriteAtlasRef atlas, ClipTableRef clips, std::string atlasKey,
                                   engine::TickerProvider& vsync)
    : _vsync(&vsync),
      _atlas(std::move(atlas)),
      _clips(std::move(clips)),
      _atlasKey(std::move(atlasKey)),
      _animator(std::make_unique<SpriteAnimator>(
          _clips, [this] { _onRenderFrame(); }, vsync)) {}

SpriteController::~SpriteController() {
  dispose();
}

engine::Future<std::shared_ptr<SpriteController>> SpriteController::fromAssets(
    ClipTableRef clips, const engine::AssetBundle& bundle, const std::string& imagePath,
    const std::string& jsonPath, engine::TickerProvider& vsync) {
  // Everything the continuation needs is copied before the first suspension.
  auto atlasFuture = SpriteAtlasLoader::fromAssets(bundle, imagePath, jsonPath);
  return [](engine::Future<SpriteAtlasRef> pending, ClipTableRef table, std::string key,
            engine::TickerProvider* provider) -> engine::Future<std::shared_ptr<SpriteController>> {
    SpriteAtlasRef atlas = co_await pending;
    co_return _holding(std::move(atlas), std::move(table), key, *provider);
  }(std::move(atlasFuture), std::move(clips), imagePath, &vsync);
}

std::shared_ptr<SpriteController> SpriteController::fromLoaded(ClipTableRef clips,
                                                               const std::string& imagePath,
                                                               engine::TickerProvider& vsync) {
  SpriteAtlasRef atlas = SpriteAtlasLoader::take(imagePath);
  if (!atlas) return nullptr;
  return _holding(std::move(atlas), std::move(clips), imagePath, vsync);
}

std::shared_ptr<SpriteController> SpriteController::_holding(SpriteAtlasRef atlas,
                                                             ClipTableRef clips,
                                                             const std::string& imagePath,
                                                             engine::TickerProvider& vsync) {
  try {
    return std::make_shared<SpriteController>(atlas, std::move(clips), imagePath, vsync);
  } catch (...) {
    SpriteAtlasLoader::release(imagePath, atlas);
    throw;
  }
}

void SpriteController::dispose() {
  if (_disposed) return;
  _disposed = true;
  _animator->dispose();
  SpriteAtlasLoader::release(_atlasKey, _atlas);
}

}  // namespace tuvo
