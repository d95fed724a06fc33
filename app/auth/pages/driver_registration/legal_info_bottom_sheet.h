#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "shared/widgets/quillon_icons.h"

class QWidget;

namespace tellumo::app {

// The driver's legal documents and the operator's contact data, read-only: a menu sheet whose
// rows open the terms and conditions, the privacy policy, the independent contractor
// agreement and the contact sheet on top of it. Nothing is loaded and nothing is written.
class LegalInfoBottomSheet final {
 public:
  LegalInfoBottomSheet() = delete;

  // Opens the menu over `context` and returns at once.
  static void show(QWidget* context, bool isLightMode);

 private:
  static QCoro::Task<void> _showMenu(QWidget* context, bool isLightMode);
  static QCoro::Task<void> _showTermsAndConditions(QWidget* context, bool isLightMode);
  static QCoro::Task<void> _showPrivacyPolicy(QWidget* context, bool isLightMode);
  static QCoro::Task<void> _showIndependentContractorAgreement(QWidget* context, bool isLightMode);
  static QCoro::Task<void> _showContactInfo(QWidget* context, bool isLightMode);
  static QCoro::Task<void> _showDocument(QWidget* context, bool isLightMode, QuillonGlyph glyph,
                                         QString title, QString text);
  static QWidget* _buildLegalSection(QuillonGlyph glyph, const QString& title,
                                     const QString& subtitle, QWidget* context, bool isLightMode,
                                     QCoro::Task<void> (*open)(QWidget*, bool), QWidget* parent);
  static QWidget* _buildContactCard(QuillonGlyph glyph, const QString& title,
                                    const QString& subtitle, const QString& value, QWidget* parent);
  static QWidget* _buildInfoCard(QuillonGlyph glyph, const QString& title, const QString& text,
                                 QWidget* parent);
};

}  // namespace tellumo::app
