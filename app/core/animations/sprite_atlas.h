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

// One decoded sprite sheet: the image (premultiplied ARGB, ready to paint) and the rectangle
// of every frame in it. Made only by the loader; shared by every view that shows the sheet
// and freed by the loader when the last handle on it lets go.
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

// One counted reference to a shared sheet, owned. Move-only: the reference goes back to the
// loader exactly once, when the handle is reset or destroyed; a default-made or moved-from
// handle holds nothing. Made only by the loader, which counts the reference as it makes the
// handle for its taker.
class SpriteAtlasHandle {
 public:
  SpriteAtlasHandle() = default;
  SpriteAtlasHandle(SpriteAtlasHandle&& other) noexcept;
  SpriteAtlasHandle& operator=(SpriteAtlasHandle&& other) noexcept;
  SpriteAtlasHandle(const SpriteAtlasHandle&) = delete;
  SpriteAtlasHandle& operator=(const SpriteAtlasHandle&) = delete;
  ~SpriteAtlasHandle() { reset(); }

  explicit operator bool() const { return _atlas != nullptr; }
  SpriteAtlas* get() const { return _atlas.get(); }
  SpriteAtlas* operator->() const { return _atlas.get(); }
  SpriteAtlas& operator*() const { return *_atlas; }
  // The shared atlas itself; keeping a copy does not keep the image.
  const SpriteAtlasRef& atlas() const { return _atlas; }
  // The key the sheet is shared under; empty for an empty handle.
  const std::string& imagePath() const { return _imagePath; }

  // Gives the reference back now (the last one frees the image); the handle is then empty.
  void reset();

 private:
  friend class SpriteAtlasLoader;
  // Adopts one reference the loader has just counted.
  SpriteAtlasHandle(std::string imagePath, SpriteAtlasRef atlas)
      : _imagePath(std::move(imagePath)), _atlas(std::move(atlas)) {}

  std::string _imagePath;
  SpriteAtlasRef _atlas;
};

// The process-wide registry of decoded sheets, keyed by image path: one decode per image
// path while anyone holds it, however many views show that sheet. Every handle it gives out
// counts one reference; the handle gives it back.
class SpriteAtlasLoader {
 public:
  // A handle on the held atlas for `imagePath`; otherwise joins the load in flight for that
  // path or starts one from `bundle`. The reference is counted when the load completes, for
  // every request that joined it, before any of them resumes; a request whose future was
  // dropped meanwhile gives its reference back at once. A failed load fails every waiting
  // request with the same error and leaves nothing registered. The frame list of the request
  // that started a load is the one used.
  static engine::Future<SpriteAtlasHandle> fromAssets(const engine::AssetBundle& bundle,
                                                      const std::string& imagePath,
                                                      const std::string& jsonPath);
  // A handle on the held atlas, or an empty one (also while it is loading).
  static SpriteAtlasHandle take(const std::string& imagePath);

  // Introspection for diagnostics and tests.
  static int refCount(const std::string& imagePath);  // 0 when not held
  static bool isLoading(const std::string& imagePath);
  static std::size_t heldCount();
  static std::size_t loadingCount();

 private:
  friend class SpriteAtlasHandle;

  // Counts one more reference on the registered atlas for `imagePath` and wraps it.
  static SpriteAtlasHandle hold(const std::string& imagePath, const SpriteAtlasRef& atlas);
  // Gives one reference back; the last one frees the image. An atlas that is not the one
  // registered for the path is disposed at once and the registry is left alone.
  static void release(const std::string& imagePath, const SpriteAtlasRef& atlas);
  static engine::Future<void> settle(std::string imagePath, engine::Future<SpriteAtlasRef> load);
  static engine::Future<SpriteAtlasRef> _load(engine::AssetBundle bundle, std::string imagePath,
                                              std::string jsonPath);
};

}  // namespace tuvo
