#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class QPrintDialog;
class QPrinter;
class QWidget;

namespace tellumo::engine {
class MethodResult;
}

namespace tellumo::plugins::printing {

class LoadedPdf;

// Prints `pdf` to `printer` and answers the call: true when printed, an
// error when the printer failed.
void printAndAnswer(LoadedPdf& pdf, QPrinter& printer, engine::MethodResult& result);

// One print dialog and the call waiting for it. Answers exactly once: true
// when printed, false when cancelled or when the dialog goes away unanswered.
class PrintJob final : public QObject {
  Q_OBJECT
 public:
  PrintJob(std::unique_ptr<LoadedPdf> pdf, std::unique_ptr<QPrinter> printer,
           std::unique_ptr<engine::MethodResult> result, QObject* parent);
  ~PrintJob() override;

  // Shows the dialog, modal to `window` when there is one, without blocking.
  void start(QWidget* window);

 private:
  void onFinished(int code);
  void cancel();

  std::unique_ptr<LoadedPdf> _pdf;
  // The dialog keeps a raw pointer to the printer: the destructor deletes the dialog first.
  std::unique_ptr<QPrinter> _printer;
  std::unique_ptr<engine::MethodResult> _result;
  QPointer<QPrintDialog> _dialog;
};

}  // namespace tellumo::plugins::printing
