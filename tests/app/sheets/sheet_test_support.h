#pragma once

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>

#include "shared/widgets/quillon_bottom_sheet_scope.h"

namespace tellumo::test {

// A sheet's result as text for comparisons; "<none>" when the task did not finish.
inline QString dumped(const std::optional<tellumo::Json>& value) {
  return value ? QString::fromStdString(value->dump()) : QStringLiteral("<none>");
}

// What a sheet of the product looks like to the sheet machinery: some text and a button that
// closes the sheet with a value through its scope.
class ChoiceSheet final : public QWidget {
 public:
  explicit ChoiceSheet(tellumo::Json value, int bodyHeight = 200, QWidget* parent = nullptr)
      : QWidget(parent), _value(std::move(value)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(QStringLiteral("Pick a delivery window"), this);
    label->setMinimumHeight(bodyHeight);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    choose = new QPushButton(QStringLiteral("Choose"), this);
    layout->addWidget(label);
    layout->addWidget(choose);
    connect(choose, &QPushButton::clicked, this, [this] {
      if (auto* scope = app::QuillonBottomSheetScope::of(this)) scope->closeSheet(_value);
    });
  }

  QLabel* label = nullptr;
  QPushButton* choose = nullptr;

 private:
  tellumo::Json _value;
};

// A window standing in for the application's view: a light (or dark) page filling it.
class TestWindow final : public QWidget {
 public:
  explicit TestWindow(bool dark = false, QSize size = {1400, 900}) {
    QPalette p = palette();
    p.setColor(QPalette::Window, dark ? QColor(0x121212) : QColor(0xEEEEEE));
    p.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    page = new QWidget(this);
    // A row, so a sheet panel can be added at the right edge as the shell does.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(page, 1);
    resize(size);
  }

  QWidget* page = nullptr;
};

}  // namespace tellumo::test
