#include "printing/print_job.h"

#include <QPrintDialog>
#include <QPrinter>

#include "printing/loaded_pdf.h"
#include "printing/pdf_printer.h"
#include "tellumo/engine/method_channel.h"

namespace tellumo::plugins::printing {

void printAndAnswer(LoadedPdf& pdf, QPrinter& printer, engine::MethodResult& result) {
  QString error;
  if (!printPdfDocument(pdf.document(), printer, &error)) {
    result.error("print-failed", error.toStdString());
    return;
  }
  result.success(true);
}

PrintJob::PrintJob(std::unique_ptr<LoadedPdf> pdf, std::unique_ptr<QPrinter> printer,
                   std::unique_ptr<engine::MethodResult> result, QObject* parent)
    : QObject(parent),
      _pdf(std::move(pdf)),
      _printer(std::move(printer)),
      _result(std::move(result)) {}

PrintJob::~PrintJob() {
  if (_dialog) {
    _dialog->disconnect(this);
    delete _dialog.data();
  }
  cancel();
}

void PrintJob::start(QWidget* window) {
  auto* dialog = new QPrintDialog(_printer.get(), window);
  _dialog = dialog;
  dialog->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                     QAbstractPrintDialog::PrintCollateCopies |
                     QAbstractPrintDialog::PrintShowPageSize);
  dialog->setMinMax(1, _pdf->document().pageCount());
  connect(dialog, &QDialog::finished, this, &PrintJob::onFinished);
  // Closing the window that holds the dialog destroys it without a finish.
  connect(dialog, &QObject::destroyed, this, [this]() {
    cancel();
    deleteLater();
  });
  dialog->open();
}

void PrintJob::onFinished(int code) {
  if (_dialog) {
    _dialog->disconnect(this);
    _dialog->deleteLater();
  }
  if (_result) {
    if (code == QDialog::Accepted) {
      printAndAnswer(*_pdf, *_printer, *_result);
    } else {
      _result->success(false);
    }
    _result.reset();
  }
  deleteLater();
}

void PrintJob::cancel() {
  if (!_result) return;
  _result->success(false);
  _result.reset();
}

}  // namespace tellumo::plugins::printing

#include "moc_print_job.cpp"
