#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "shared/widgets/quillon_theme.h"

class QHBoxLayout;
class QWidget;

namespace tellumo::app {

class QuillonButton;
class QuillonTextField;

// The input bar of the tab's chat pages: an optional add button, the message field that fills
// the row and the round send button. Only the send button sends; the field has no submit action.
struct ChatInputRowOptions {
  // Prefix of the children's object names: "<name>_add", "<name>_input", "<name>_send".
  QString name;
  QString hint;
  bool isLight = true;
  std::optional<QuillonTextStyle> style;
  std::optional<double> sendIconSize;
  std::function<void()> onSend;
  std::function<void(const QString&)> onChanged;
  // None: no add button.
  std::function<void()> onAdd;
};

struct ChatInputRow {
  QHBoxLayout* layout = nullptr;
  QuillonTextField* field = nullptr;
  QuillonButton* send = nullptr;
  QuillonButton* add = nullptr;
};

// The bar's controls are children of `parent`; the caller adds the layout to its own.
[[nodiscard]] ChatInputRow chatInputRow(const ChatInputRowOptions& options, QWidget* parent);

}  // namespace tellumo::app
