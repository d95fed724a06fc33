#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "file_selector/file_dialog_request.h"

class QFileDialog;
class QWidget;

namespace tellumo::engine {
class MethodResult;
}

namespace tellumo::plugins::file_selector {

// One open dialog and the call waiting for it. The job answers exactly once:
// with the choice, or as cancelled when the dialog or the plug-in goes away first.
class FileDialogJob final : public QObject {
  Q_OBJECT
 public:
  FileDialogJob(FileDialogRequest request, std::unique_ptr<engine::MethodResult> result,
                QObject* parent);
  ~FileDialogJob() override;

  // Shows the dialog, modal to `window` when there is one, without blocking.
  void start(QWidget* window);

 private:
  void onFinished(int code);
  void answer(bool accepted, const QStringList& paths);

  FileDialogRequest _request;
  std::unique_ptr<engine::MethodResult> _result;
  QPointer<QFileDialog> _dialog;
};

}  // namespace tellumo::plugins::file_selector
