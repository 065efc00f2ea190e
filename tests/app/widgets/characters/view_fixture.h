#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/core/animations/flow_machine.h"
#include "app/core/animations/sprite_atlas.h"
#include "engine/core/app_lifecycle.h"
#include "engine/core/asset_bundle.h"
#include "engine/core/debug_log.h"
#include "engine/testing/fake_runtime.h"
#include "tests/app/core/test_support.h"
#include "tests/app/test_services.h"

namespace tuvo::test {

// The views of one test on virtual time: a fake runtime, captured log lines, services of the
// test's own with an asset folder of the test's own (or another one), the application in the
// foreground and a window to put views in, which hands them the services. At the end every
// sheet must have been given back.
class ViewFixture : public ::testing::Test {
 protected:
  explicit ViewFixture(const std::string& assetRoot = {})
      : own(rt.messenger(), assetRoot.empty() ? dir.path().toStdString() : assetRoot),
        window(own.services()) {
    own.lifecycle.setState(engine::AppLifecycleState::resumed);
    window.resize(400, 400);
  }
  ~ViewFixture() override {
    qDeleteAll(window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    rt.loop().flushMicrotasks();
    EXPECT_EQ(atlases().heldCount(), 0u);
    EXPECT_EQ(atlases().liveImageCount(), 0u);
  }

  // The sheets the views of this test share.
  SpriteAtlasLoader& atlases() { return *own.atlases; }

  // Writes a file under the test's asset folder.
  void writeAsset(const std::string& assetPath, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromStdString(assetPath));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  void writeImage(const std::string& assetPath, const QImage& image) {
    const QString path = dir.filePath(QString::fromStdString(assetPath));
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(image.save(path, "PNG"));
  }

  // Builds and loads until nothing is left to do right now.
  void settle() {
    for (int i = 0; i < 4; ++i) rt.pumpFrame();
  }

  std::vector<std::string> linesWith(const std::string& part) const {
    std::vector<std::string> found;
    for (const auto& line : log.lines()) {
      if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
  }

  engine::test::FakeRuntime rt;
  engine::DebugLogCapture log;
  QTemporaryDir dir;
  TestServices own;
  AppServicesScope window;
};

// The whole widget as drawn on a transparent canvas (no window background).
inline QImage renderTransparent(QWidget* widget) {
  QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// A machine of one looping state.
inline std::shared_ptr<const FlowMachine> loopMachine(const std::string& state,
                                                      const std::string& clip) {
  return std::make_shared<const FlowMachine>(
      state, std::vector<std::pair<std::string, StateDef>>{
                 {state, StateDef{std::make_shared<PlayLoop>(clip), {}, {}}}});
}

}  // namespace tuvo::test
