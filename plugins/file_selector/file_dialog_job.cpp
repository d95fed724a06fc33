/*
 * Runs one file dialog without blocking and passes its outcome to the waiting method call. start
 * builds the dialog from the request and opens it; then a finish, the dialog's destruction or the
 * job's own destruction leads to answer, where the first one wins. After a finish or the loss of
 * the dialog the job deletes itself.
 */
#include "file_selector/file_dialog_job.h"

#include <QDialog>
#include <QFileDialog>

#include "tellumo/engine/method_channel.h"

namespace tellumo::plugins::file_selector {

FileDialogJob::FileDialogJob(FileDialogRequest request,
                             std::unique_ptr<engine::MethodResult> result, QObject* parent)
    : QObject(parent), _request(std::move(request)), _result(std::move(result)) {}

FileDialogJob::~FileDialogJob() {
  if (_dialog) {
    // Disconnect first: the dialog's destruction must not call back into a half-destroyed job.
    _dialog->disconnect(this);
    delete _dialog.data();
  }
  // Does nothing when the call has already been answered.
  answer(false, {});
}

void FileDialogJob::start(QWidget* window) {
  auto* dialog = new QFileDialog(window);
  _dialog = dialog;
  switch (_request.kind) {
    case FileDialogKind::OpenFile:
      dialog->setFileMode(QFileDialog::ExistingFile);
      dialog->setAcceptMode(QFileDialog::AcceptOpen);
      break;
    case FileDialogKind::OpenFiles:
      dialog->setFileMode(QFileDialog::ExistingFiles);
      dialog->setAcceptMode(QFileDialog::AcceptOpen);
      break;
    case FileDialogKind::SavePath:
      dialog->setFileMode(QFileDialog::AnyFile);
      dialog->setAcceptMode(QFileDialog::AcceptSave);
      break;
    case FileDialogKind::DirectoryPath:
      dialog->setFileMode(QFileDialog::Directory);
      dialog->setOption(QFileDialog::ShowDirsOnly);
      dialog->setAcceptMode(QFileDialog::AcceptOpen);
      break;
  }
  // Empty fields are skipped so that Qt's own defaults stay in place.
  if (!_request.nameFilters.isEmpty()) dialog->setNameFilters(_request.nameFilters);
  if (!_request.defaultSuffix.isEmpty()) dialog->setDefaultSuffix(_request.defaultSuffix);
  // The directory is set before the name, so that the name is selected inside it.
  if (!_request.initialDirectory.isEmpty()) dialog->setDirectory(_request.initialDirectory);
  if (!_request.suggestedName.isEmpty()) dialog->selectFile(_request.suggestedName);
  if (!_request.confirmButtonText.isEmpty()) {
    dialog->setLabelText(QFileDialog::Accept, _request.confirmButtonText);
  }
  connect(dialog, &QDialog::finished, this, &FileDialogJob::onFinished);
  // Closing the window that holds the dialog destroys it without a finish.
  connect(dialog, &QObject::destroyed, this, [this]() {
    answer(false, {});
    deleteLater();
  });
  dialog->open();
}

void FileDialogJob::onFinished(int code) {
  if (!_dialog) return;
  answer(code == QDialog::Accepted, _dialog->selectedFiles());
  // Cut off after the paths are read, so that the coming destruction does not run the destroyed
  // handler as well.
  _dialog->disconnect(this);
  // Deletion is deferred because the dialog is still emitting the signal that led here.
  _dialog->deleteLater();
  deleteLater();
}

// Resetting _result makes later calls do nothing.
void FileDialogJob::answer(bool accepted, const QStringList& paths) {
  if (!_result) return;
  _result->success(dialogAnswer(_request.kind, accepted, paths));
  _result.reset();
}

}  // namespace tellumo::plugins::file_selector

#include "moc_file_dialog_job.cpp"
