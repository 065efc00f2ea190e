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
// The loader's sheets and loads (sprite_atlas.cpp): shared by the loader, its handles and the
// loads in flight, so that each may outlive the others.
class SpriteAtlasRegistry;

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
// handle for its taker. The handle keeps the loader's registry, so it may outlive the loader.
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
  friend class SpriteAtlasRegistry;
  // Adopts one reference the registry has just counted.
  SpriteAtlasHandle(std::shared_ptr<SpriteAtlasRegistry> registry, std::string imagePath,
                    SpriteAtlasRef atlas)
      : _registry(std::move(registry)),
        _imagePath(std::move(imagePath)),
        _atlas(std::move(atlas)) {}

  std::shared_ptr<SpriteAtlasRegistry> _registry;
  std::string _imagePath;
  SpriteAtlasRef _atlas;
};

// The cache of decoded sheets, keyed by image path: one decode per image path while anyone
// holds it, however many views show that sheet. Every handle it gives out counts one reference;
// the handle gives it back. The application's services own one (AppServices::atlases), shared by
// every view under them; a test makes its own.
class SpriteAtlasLoader {
 public:
  SpriteAtlasLoader();
  ~SpriteAtlasLoader();
  SpriteAtlasLoader(const SpriteAtlasLoader&) = delete;
  SpriteAtlasLoader& operator=(const SpriteAtlasLoader&) = delete;

  // A handle on the held atlas for `imagePath`; otherwise joins the load in flight for that
  // path or starts one from `bundle`. The reference is counted when the load completes, for
  // every request that joined it, before any of them resumes; a request whose future was
  // dropped meanwhile gives its reference back at once. A failed load fails every waiting
  // request with the same error and leaves nothing registered. The frame list of the request
  // that started a load is the one used.
  engine::Future<SpriteAtlasHandle> fromAssets(const engine::AssetBundle& bundle,
                                               const std::string& imagePath,
                                               const std::string& jsonPath);
  // A handle on the held atlas, or an empty one (also while it is loading).
  SpriteAtlasHandle take(const std::string& imagePath);

  // Introspection for diagnostics and tests.
  int refCount(const std::string& imagePath) const;  // 0 when not held
  bool isLoading(const std::string& imagePath) const;
  std::size_t heldCount() const;
  std::size_t loadingCount() const;
  // Sheet images this loader has decoded and not freed yet, those of loads in flight included.
  std::size_t liveImageCount() const;

 private:
  // Decodes the sheet at `imagePath` with the frame list at `jsonPath`, both from `bundle`,
  // counting the image in `registry` while it lives.
  static engine::Future<SpriteAtlasRef> _load(std::shared_ptr<SpriteAtlasRegistry> registry,
                                              engine::AssetBundle bundle, std::string imagePath,
                                              std::string jsonPath);

  std::shared_ptr<SpriteAtlasRegistry> _registry;
};

}  // namespace tuvo
