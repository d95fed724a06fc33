#pragma once

#include <QLineEdit>
#include <QTest>

#include "auth/pages/register_page.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/top_notification_widget.h"

namespace tellumo::test {

// Types `text` into a field as a user would, through its filters and change handlers.
inline void typeInto(app::QuillonTextField* field, const QString& text) {
  QLineEdit* edit = field->lineEdit();
  edit->setFocus();
  edit->setCursorPosition(edit->text().size());
  QTest::keyClicks(edit, text);
}

// Everything pages 1 and 2 ask for, valid; `username` and `email` are typed.
inline void fillValid(app::RegisterPage* page, const QString& username, const QString& email) {
  using F = app::RegisterPage::Field;
  typeInto(page->field(F::Username), username);
  typeInto(page->field(F::Email), email);
  page->field(F::FirstName)->setText(" Ada ");
  page->field(F::LastName)->setText("Lovelace");
  page->field(F::Birthdate)->setText("1990-05-17");
  page->field(F::Password)->setText("Secret#2025");
  page->field(F::CompanyName)->setText("Ada Farms");
  page->field(F::Street)->setText("Main St");
  page->field(F::HouseNumber)->setText("5");
  page->field(F::Zip)->setText("10115");
  page->field(F::City)->setText("Berlin");
}

// The message of the banner on screen, or "" when there is none.
inline QString bannerText() {
  auto* banner = app::TopNotification::currentBanner();
  return banner ? banner->message() : QString();
}

inline bool bannerIsError() {
  auto* banner = app::TopNotification::currentBanner();
  return banner && banner->type() == app::NotificationType::error;
}

}  // namespace tellumo::test
