#pragma once

#include <QImage>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/animations/frame_list.h"
#include "engine/core/asset_bundle.h"
#include "engine/core/future.h"

namespace tuvo {

class SpriteAtlasLoader;

// One decoded sprite sheet: the image and the rectangle of every frame in it. Made only by
// the loader; shared by every view that shows the sheet and freed by the loader when the
// last holder lets go.
class SpriteAtlas {
 public:
  ~SpriteAtlas();
  SpriteAtlas(const SpriteAtlas&) = delete;
  SpriteAtlas& operator=(const SpriteAtlas&) = delete;

  // Null once disposed.
  const QImage& image() const { return _image; }
  const std::vector<FrameRect>& frameRects() const { return _frameRects; }
  bool disposed() const { return _disposed; }

  // Throws engine::RangeError "Frame index <i> is out of range (0-<count - 1>)".
  const FrameRect& getFrameRect(int index) const;

  // Frees the image; later calls do nothing. Called by the loader only.
  void dispose();

  // Sheet images decoded by the loader and not freed yet, across the process.
  static std::size_t liveImageCount();

 private:
  friend class SpriteAtlasLoader;
  struct Key {};

 public:
  // Private in effect: only the loader can name `Key`.
  SpriteAtlas(Key, QImage image, std::vector<FrameRect> frameRects);

 private:
  QImage _image;
  std::vector<FrameRect> _frameRects;
  bool _disposed = false;
};

using SpriteAtlasRef = std::shared_ptr<SpriteAtlas>;

// The process-wide registry of decoded sheets, keyed by image path: one decode per image
// path while anyone holds it, however many views show that sheet. Every atlas handed out by
// `fromAssets` or a non-empty `take` counts one reference that must be given back exactly
// once through `release` with the same path and atlas.
class SpriteAtlasLoader {
 public:
  // The held atlas for `imagePath` with one more reference counted; otherwise joins the load
  // in flight for that path or starts one from `bundle`. Every request that joined a load
  // holds one reference when it resumes. A failed load fails every waiting request with the
  // same error and leaves nothing registered. The frame list of the request that started a
  // load is the one used.
  static engine::Future<SpriteAtlasRef> fromAssets(const engine::AssetBundle& bundle,
                                                   const std::string& imagePath,
                                                   const std::string& jsonPath);
  // The held atlas with one more reference counted, or none (also while it is loading).
  static SpriteAtlasRef take(const std::string& imagePath);
  // Gives one reference back; the last one frees the image. An atlas that is not the one
  // registered for the path is disposed at once and the registry is left alone.
  static void release(const std::string& imagePath, const SpriteAtlasRef& atlas);

  // Introspection for diagnostics and tests.
  static int refCount(const std::string& imagePath);  // 0 when not held
  static bool isLoading(const std::string& imagePath);
  static std::size_t heldCount();
  static std::size_t loadingCount();

 private:
  static engine::Future<SpriteAtlasRef> _load(engine::AssetBundle bundle, std::string imagePath,
                                              std::string jsonPath);
};

}  // namespace tuvo
