/*
 * Builds the message entry row: an optional add button, a text field and a send button, created
 * left to right in one layout. The widgets get the given parent, but the layout is returned
 * without one, so the caller has to install it.
 */
#include "modules/movexa/pages/movexa_messages_page/chat_input_row.h"

#include <QHBoxLayout>

#include "modules/movexa/pages/movexa_messages_page/messages_ui.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_field.h"

namespace tellumo::app {

ChatInputRow chatInputRow(const ChatInputRowOptions& options, QWidget* parent) {
  ChatInputRow row;
  row.layout = new QHBoxLayout();
  row.layout->setSpacing(8);
  // Without an add callback no button is created, so row.add is not assigned here.
  if (options.onAdd) {
    QuillonIconButtonOptions look;
    look.isSecondary = true;
    // The secondary fill is too faint on black.
    if (!options.isLight) look.backgroundColor = messages_ui::ink(false, 0.12);
    row.add = QuillonButton::icon(QuillonIcon{QuillonGlyph::Plus}, options.onAdd, look, parent);
    // The prefix keeps rows apart: the name "chat" gives "chat_add", "chat_input" and "chat_send".
    row.add->setObjectName(options.name + QStringLiteral("_add"));
    row.layout->addWidget(row.add);
  }
  QuillonTextFieldOptions field;
  field.hint = options.hint;
  field.textCapitalization = QuillonCapitalization::Sentences;
  field.style = options.style;
  field.onChanged = options.onChanged;
  row.field = new QuillonTextField(field, parent);
  row.field->setObjectName(options.name + QStringLiteral("_input"));
  // Stretch 1 gives the field the spare width.
  row.layout->addWidget(row.field, 1);
  row.send = QuillonButton::icon(QuillonIcon{QuillonGlyph::PaperPlane, options.sendIconSize},
                                 options.onSend, {}, parent);
  row.send->setObjectName(options.name + QStringLiteral("_send"));
  row.layout->addWidget(row.send);
  return row;
}

}  // namespace tellumo::app
