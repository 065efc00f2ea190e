#include "app/core/animations/sprite_atlas.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <map>

#include "engine/core/errors.h"

namespace tuvo {
namespace {

std::size_t gLiveImages = 0;

// A decoded sheet image on its way into an atlas. Freed when the load fails, whatever the
// step; handed over to the atlas when it succeeds.
class DecodedImage {
 public:
  DecodedImage() = default;
  DecodedImage(const DecodedImage&) = delete;
  DecodedImage& operator=(const DecodedImage&) = delete;
  ~DecodedImage() { free(); }

  void hold(QImage image) {
    free();
    _image = std::move(image);
    _held = true;
    ++gLiveImages;
  }
  void free() {
    if (!_held) return;
    _image = QImage();
    _held = false;
    --gLiveImages;
  }
  // The atlas takes over the image and its count.
  QImage handOver() {
    _held = false;
    return std::move(_image);
  }
  const QImage& image() const { return _image; }

 private:
  QImage _image;
  bool _held = false;
};

struct SharedAtlas {
  SpriteAtlasRef atlas;
  int refs = 0;
};

struct SharedLoad {
  engine::Future<SpriteAtlasRef> atlas;
  int waiters = 0;
};

std::map<std::string, SharedAtlas>& sharedAtlases() {
  static std::map<std::string, SharedAtlas> entries;
  return entries;
}

std::map<std::string, std::shared_ptr<SharedLoad>>& sharedLoads() {
  static std::map<std::string, std::shared_ptr<SharedLoad>> entries;
  return entries;
}

void forgetLoad(const std::string& key, const SharedLoad* load) {
  auto& loads = sharedLoads();
  auto it = loads.find(key);
  if (it != loads.end() && it->second.get() == load) loads.erase(it);
}

// The load's result as its waiters see it: on success the atlas is registered with one
// reference per waiter first; in every case the in-flight entry is gone before any waiter
// resumes.
engine::Future<SpriteAtlasRef> settleShared(std::string key, engine::Future<SpriteAtlasRef> load,
                                            std::shared_ptr<SharedLoad> entry) {
  SpriteAtlasRef atlas;
  try {
    atlas = co_await load;
  } catch (...) {
    forgetLoad(key, entry.get());
    throw;
  }
  sharedAtlases()[key] = SharedAtlas{atlas, entry->waiters};
  forgetLoad(key, entry.get());
  co_return atlas;
}

}  // namespace

SpriteAtlas::SpriteAtlas(Key, QImage image, std::vector<FrameRect> frameRects)
    : _image(std::move(image)), _frameRects(std::move(frameRects)) {}

SpriteAtlas::~SpriteAtlas() {
  dispose();
}

void SpriteAtlas::dispose() {
  if (_disposed) return;
  _disposed = true;
  _image = QImage();
  --gLiveImages;
}

const FrameRect& SpriteAtlas::getFrameRect(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= _frameRects.size()) {
    throw engine::RangeError("Frame index " + std::to_string(index) + " is out of range (0-" +
                             std::to_string(static_cast<long long>(_frameRects.size()) - 1) + ")");
  }
  return _frameRects[static_cast<std::size_t>(index)];
}

std::size_t SpriteAtlas::liveImageCount() {
  return gLiveImages;
}

engine::Future<SpriteAtlasRef> SpriteAtlasLoader::fromAssets(const engine::AssetBundle& bundle,
                                                             const std::string& imagePath,
                                                             const std::string& jsonPath) {
  if (SpriteAtlasRef held = take(imagePath)) return engine::Future<SpriteAtlasRef>::value(held);
  auto& loads = sharedLoads();
  auto it = loads.find(imagePath);
  if (it == loads.end()) {
    auto entry = std::make_shared<SharedLoad>();
    it = loads.emplace(imagePath, entry).first;
    entry->atlas = settleShared(imagePath, _load(bundle, imagePath, jsonPath), entry);
  }
  it->second->waiters += 1;
  return it->second->atlas;
}

SpriteAtlasRef SpriteAtlasLoader::take(const std::string& imagePath) {
  auto& entries = sharedAtlases();
  auto it = entries.find(imagePath);
  if (it == entries.end()) return nullptr;
  it->second.refs += 1;
  return it->second.atlas;
}

void SpriteAtlasLoader::release(const std::string& imagePath, const SpriteAtlasRef& atlas) {
  if (!atlas) return;
  auto& entries = sharedAtlases();
  auto it = entries.find(imagePath);
  if (it != entries.end() && it->second.atlas == atlas) {
    it->second.refs -= 1;
    if (it->second.refs > 0) return;
    entries.erase(it);
  }
  atlas->dispose();
}

int SpriteAtlasLoader::refCount(const std::string& imagePath) {
  auto it = sharedAtlases().find(imagePath);
  return it == sharedAtlases().end() ? 0 : it->second.refs;
}

bool SpriteAtlasLoader::isLoading(const std::string& imagePath) {
  return sharedLoads().count(imagePath) != 0;
}

std::size_t SpriteAtlasLoader::heldCount() {
  return sharedAtlases().size();
}

std::size_t SpriteAtlasLoader::loadingCount() {
  return sharedLoads().size();
}

engine::Future<SpriteAtlasRef> SpriteAtlasLoader::_load(engine::AssetBundle bundle,
                                                        std::string imagePath,
                                                        std::string jsonPath) {
  const engine::Bytes bytes = co_await bundle.load(imagePath);

  DecodedImage image;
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
