#include "runner/start_checks.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runner/native/x_display_probe.h"

namespace tuvo {
namespace {

// The value after the command-line option `name` ("-name value" or "--name value"), or null.
const char* optionValue(int argc, char** argv, std::string_view name) {
  for (int i = 1; i + 1 < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument.starts_with("--")) argument.remove_prefix(1);
    if (argument.starts_with('-') && argument.substr(1) == name) return argv[i + 1];
  }
  return nullptr;
}

// Whether Qt will run on X: its platform, from "-platform" or QT_QPA_PLATFORM, is xcb. Of a list
// of platforms Qt takes the first that loads; only a first xcb is sure.
bool runsOnX(int argc, char** argv) {
  const char* chosen = optionValue(argc, argv, "platform");
  if (chosen == nullptr) chosen = std::getenv("QT_QPA_PLATFORM");
  if (chosen == nullptr) return false;
  std::string_view platform = chosen;
  platform = platform.substr(0, platform.find(';'));
  platform = platform.substr(0, platform.find(':'));
  return platform == "xcb";
}

void say(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

std::optional<int> checkBeforeStart(int argc, char** argv, std::unique_ptr<InstanceLock>& lock) {
  if (!runsOnX(argc, argv)) return std::nullopt;

  const char* displayOption = optionValue(argc, argv, "display");
  const native::XDisplayProbe display = native::probeXDisplay(displayOption ? displayOption : "");
  if (!display.opened) {
    say(display.name.empty() ? "Desktop Tuvo: cannot open the X display: DISPLAY is not set"
                             : "Desktop Tuvo: cannot open the X display \"" + display.name + "\"");
    return 1;
  }

  const InstanceLockFolder folder = instanceLockFolder(std::getenv("XDG_RUNTIME_DIR"), "/tmp");
  if (!folder.notice.empty()) say(folder.notice);
  if (folder.path.empty()) return std::nullopt;
  const std::string path = folder.path + "/" + instanceLockFileName(display.name);
  lock = std::make_unique<InstanceLock>(path);
  switch (lock->outcome()) {
    case InstanceLock::Outcome::acquired:
      return std::nullopt;
    case InstanceLock::Outcome::heldElsewhere:
      say("Desktop Tuvo is already running");
      return 0;
    case InstanceLock::Outcome::unavailable:
      say("Desktop Tuvo: cannot lock " + path + " (" + lock->error() +
          "); starting without the check for another companion");
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tuvo
