#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

class QVBoxLayout;

namespace tellumo::app {

class AppLocalizations;

// The driver's profile photo: take one, pick one or remove the current one. A picked photo is
// uploaded at once; the new address (empty after a removal) reaches the page only through the
// callback, and the sheet closes itself after a success.
class ProfileImageUploadModal final : public QWidget {
  Q_OBJECT

 public:
  using Callback = std::function<void(QString address)>;
  ProfileImageUploadModal(bool isLightMode, std::shared_ptr<Json> accountMap, Callback onUpdated,
                          QWidget* parent = nullptr);

  [[nodiscard]] bool isBusy() const { return _isUploading; }

  QCoro::Task<void> _pickImageFromCamera();
  QCoro::Task<void> _pickImageFromGallery();
  QCoro::Task<void> _uploadImage(QString path);
  QCoro::Task<void> _removeProfileImage();

 private:
  [[nodiscard]] const AppLocalizations& t() const;
  void rebuild();
  void setBusy(bool busy);
  QWidget* _buildImageOption(QuillonGlyph icon, std::function<void()> onTap,
                             const QString& subtitle, const QString& title, bool isDestructive,
                             const QString& name);
  QCoro::Task<void> pick(bool camera);
  void finish(const QString& address, const QString& banner);
  void fail(const QString& prefix, const QString& failure);

  bool _isLightMode;
  std::shared_ptr<Json> _accountMap;
  Callback _onUpdated;
  bool _isUploading = false;
  QVBoxLayout* _column = nullptr;
  QWidget* _body = nullptr;
};

}  // namespace tellumo::app
