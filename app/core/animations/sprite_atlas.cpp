#include "app/core/animations/sprite_atlas.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <map>

#include "engine/core/errors.h"

namespace tuvo {
namespace {

// A decoded sheet image on its way into an atlas, counted in `liveImages` while it lives. Freed
// when the load fails, whatever the step; handed over to the atlas when it succeeds.
class DecodedImage {
 public:
  explicit DecodedImage(std::size_t& liveImages) : _liveImages(liveImages) {}
  DecodedImage(const DecodedImage&) = delete;
  DecodedImage& operator=(const DecodedImage&) = delete;
  ~DecodedImage() { free(); }

  void hold(QImage image) {
    free();
    _image = std::move(image);
    _held = true;
    ++_liveImages;
  }
  void free() {
    if (!_held) return;
    _image = QImage();
    _held = false;
    --_liveImages;
  }
  // The atlas takes over the image and its count (the registry ends it when it disposes the
  // atlas).
  QImage handOver() {
    _held = false;
    return std::move(_image);
  }
  const QImage& image() const { return _image; }

 private:
  std::size_t& _liveImages;
  QImage _image;
  bool _held = false;
};

struct SharedAtlas {
  SpriteAtlasRef atlas;
  int refs = 0;
};

// A load in flight and the requests waiting for it, in joining order.
struct SharedLoad {
  std::vector<engine::Completer<SpriteAtlasHandle>> takers;
};

}  // namespace

class SpriteAtlasRegistry : public std::enable_shared_from_this<SpriteAtlasRegistry> {
 public:
  // Counts one more reference on the registered atlas for `imagePath` and wraps it.
  SpriteAtlasHandle hold(const std::string& imagePath, const SpriteAtlasRef& atlas) {
    auto it = atlases.find(imagePath);
    if (it != atlases.end() && it->second.atlas == atlas) it->second.refs += 1;
    return SpriteAtlasHandle(shared_from_this(), imagePath, atlas);
  }

  // Gives one reference back; the last one frees the image. An atlas that is not the one
  // registered for the path is disposed at once and the registry is left alone.
  void release(const std::string& imagePath, const SpriteAtlasRef& atlas) {
    if (!atlas) return;
    auto it = atlases.find(imagePath);
    if (it != atlases.end() && it->second.atlas == atlas) {
      it->second.refs -= 1;
      if (it->second.refs > 0) return;
      atlases.erase(it);
    }
    dispose(*atlas);
  }

  // Frees the image of an atlas this registry loaded, ending its count.
  void dispose(SpriteAtlas& atlas) {
    if (atlas.disposed()) return;
    atlas.dispose();
    --liveImages;
  }

  SpriteAtlasHandle take(const std::string& imagePath) {
    auto it = atlases.find(imagePath);
    if (it == atlases.end()) return {};
    return hold(imagePath, it->second.atlas);
  }

  // The load's result as its takers see it. On success the atlas is registered and a handle
  // (one counted reference) is made for every taker; in every case the in-flight entry is gone
  // before any taker resumes. A taker whose future nobody holds any more drops its handle when
  // its completer goes, at the end of this step, after every handle was made: the sheet is
  // never freed under a taker that still wants it. The load holds the registry until then.
  static engine::Future<void> settle(std::shared_ptr<SpriteAtlasRegistry> self,
                                     std::string imagePath, engine::Future<SpriteAtlasRef> load);

  std::map<std::string, SharedAtlas> atlases;
  std::map<std::string, SharedLoad> loads;
  // Images decoded by this registry's loads and not freed yet.
  std::size_t liveImages = 0;
};

engine::Future<void> SpriteAtlasRegistry::settle(std::shared_ptr<SpriteAtlasRegistry> self,
                                                 std::string imagePath,
                                                 engine::Future<SpriteAtlasRef> load) {
  SpriteAtlasRef atlas;
  std::exception_ptr error;
  try {
    atlas = co_await load;
  } catch (...) {
    error = std::current_exception();
  }
  std::vector<engine::Completer<SpriteAtlasHandle>> takers;
  if (auto it = self->loads.find(imagePath); it != self->loads.end()) {
    takers = std::move(it->second.takers);
    self->loads.erase(it);
  }
  if (error) {
    for (auto& taker : takers) taker.completeError(error);
    co_return;
  }
  self->atlases[imagePath] = SharedAtlas{atlas, 0};
  for (auto& taker : takers) taker.complete(self->hold(imagePath, atlas));
  if (takers.empty()) self->release(imagePath, atlas);
}

SpriteAtlas::SpriteAtlas(Key, QImage image, std::vector<FrameRect> frameRects)
    : _image(std::move(image)), _frameRects(std::move(frameRects)) {}

SpriteAtlas::~SpriteAtlas() {
  dispose();
}

void SpriteAtlas::dispose() {
  if (_disposed) return;
  _disposed = true;
  _image = QImage();
}

const FrameRect& SpriteAtlas::getFrameRect(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= _frameRects.size()) {
    throw engine::RangeError("Frame index " + std::to_string(index) + " is out of range (0-" +
                             std::to_string(static_cast<long long>(_frameRects.size()) - 1) + ")");
  }
  return _frameRects[static_cast<std::size_t>(index)];
}

SpriteAtlasHandle::SpriteAtlasHandle(SpriteAtlasHandle&& other) noexcept
    : _registry(std::move(other._registry)),
      _imagePath(std::move(other._imagePath)),
      _atlas(std::move(other._atlas)) {
  other._registry.reset();
  other._atlas.reset();
}

SpriteAtlasHandle& SpriteAtlasHandle::operator=(SpriteAtlasHandle&& other) noexcept {
  if (this != &other) {
    reset();
    _registry = std::move(other._registry);
    _imagePath = std::move(other._imagePath);
    _atlas = std::move(other._atlas);
    other._registry.reset();
    other._atlas.reset();
  }
  return *this;
}

void SpriteAtlasHandle::reset() {
  if (!_atlas) return;
  // Emptied first: the handle is empty whatever the release does.
  const SpriteAtlasRef atlas = std::move(_atlas);
  _atlas.reset();
  const std::shared_ptr<SpriteAtlasRegistry> registry = std::move(_registry);
  _registry.reset();
  if (registry) {
    registry->release(_imagePath, atlas);
  } else {
    atlas->dispose();
  }
}

SpriteAtlasLoader::SpriteAtlasLoader() : _registry(std::make_shared<SpriteAtlasRegistry>()) {}

SpriteAtlasLoader::~SpriteAtlasLoader() = default;

engine::Future<SpriteAtlasHandle> SpriteAtlasLoader::fromAssets(const engine::AssetBundle& bundle,
                                                                const std::string& imagePath,
                                                                const std::string& jsonPath) {
  if (SpriteAtlasHandle held = take(imagePath)) {
    return engine::Future<SpriteAtlasHandle>::value(std::move(held));
  }
  auto& loads = _registry->loads;
  const bool starts = loads.count(imagePath) == 0;
  engine::Completer<SpriteAtlasHandle> taker;
  loads[imagePath].takers.push_back(taker);
  if (starts) {
    SpriteAtlasRegistry::settle(_registry, imagePath, _load(_registry, bundle, imagePath, jsonPath))
        .ignore();
  }
  return taker.future();
}

SpriteAtlasHandle SpriteAtlasLoader::take(const std::string& imagePath) {
  return _registry->take(imagePath);
}

int SpriteAtlasLoader::refCount(const std::string& imagePath) const {
  auto it = _registry->atlases.find(imagePath);
  return it == _registry->atlases.end() ? 0 : it->second.refs;
}

bool SpriteAtlasLoader::isLoading(const std::string& imagePath) const {
  return _registry->loads.count(imagePath) != 0;
}

std::size_t SpriteAtlasLoader::heldCount() const {
  return _registry->atlases.size();
}

std::size_t SpriteAtlasLoader::loadingCount() const {
  return _registry->loads.size();
}

std::size_t SpriteAtlasLoader::liveImageCount() const {
  return _registry->liveImages;
}

engine::Future<SpriteAtlasRef> SpriteAtlasLoader::_load(
    std::shared_ptr<SpriteAtlasRegistry> registry, engine::AssetBundle bundle,
    std::string imagePath, std::string jsonPath) {
  const engine::Bytes bytes = co_await bundle.load(imagePath);

  // The coroutine holds the registry, so the count outlives the image.
  DecodedImage image(registry->liveImages);
  {
    // The decoder lives in this block only: it is closed before anything else happens.
    QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage decoded = reader.read();
    if (decoded.isNull()) {
      throw engine::FormatError("Unable to decode image \"" + imagePath +
                                "\": " + reader.errorString().toStdString());
    }
    // The painter's native format: drawing a frame then never converts pixels.
    decoded.convertTo(QImage::Format_ARGB32_Premultiplied);
    image.hold(std::move(decoded));
  }

  const std::string text = co_await bundle.loadString(jsonPath);
  std::vector<FrameRect> rects = parseFrameList(text);

  const int width = image.image().width();
  const int height = image.image().height();
  if (auto outside = firstRectOutside(rects, width, height)) {
    image.free();
    throw engine::FormatError(rectOutsideMessage(*outside, width, height));
  }
  co_return std::make_shared<SpriteAtlas>(SpriteAtlas::Key{}, image.handOver(), std::move(rects));
}

}  // namespace tuvo
