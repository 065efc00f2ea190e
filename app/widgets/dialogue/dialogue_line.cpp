#include "app/widgets/dialogue/dialogue_line.h"

#include <string_view>

#include <QString>

namespace tuvo {
namespace {

// The name without leading and trailing white space, Unicode spaces included (a name pasted
// with a no-break space is still a name).
std::string trimmed(const std::string& name) {
  return QString::fromStdString(name).trimmed().toStdString();
}

}  // namespace

std::string resolveDialogueText(const std::string& text,
                                const std::optional<std::string>& playerName) {
  const std::string_view placeholder = kPlayerNamePlaceholder;
  std::size_t at = text.find(placeholder);
  if (at == std::string::npos) return text;

  std::string name = playerName ? trimmed(*playerName) : std::string();
  if (name.empty()) name = "friend";

  std::string result;
  result.reserve(text.size() + name.size());
  std::size_t from = 0;
  while (at != std::string::npos) {
    result.append(text, from, at - from);
    result.append(name);
    from = at + placeholder.size();
    at = text.find(placeholder, from);
  }
  result.append(text, from, std::string::npos);
  return result;
}

}  // namespace tuvo
