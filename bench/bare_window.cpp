// One plain window; says when its first frame is painted on screen.
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {
class Window final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    if (_reported || !windowHandle() || !windowHandle()->isExposed()) return;
    _reported = true;
    std::fprintf(stdout, "[bare] first frame shown\n");
    std::fflush(stdout);
  }

 private:
  bool _reported = false;
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Window window;
  window.setWindowTitle("bare");
  window.resize(1400, 900);
  window.show();
  return app.exec();
}
