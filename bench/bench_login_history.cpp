// The seller's login history with 5,000 sign-ins beside 50, served by the stand-in over
// loopback: from the tap that opens the sheet to its first painted frame with the rows (the
// request, the reply's 5,000 entries read into rows, the sheet laid out and painted), and the
// memory the open sheet holds. Beside it, the same rows laid out as plain labels, all at once.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "bench_run.h"
#include "bench_seller.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/widgets/lazy_rows.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"

using namespace tellumo;
using namespace tellumo::app;

namespace {

// useEntries picks from these with i % 4, so the modulus has to change with the number of strings.
constexpr const char* kBenchAgents[] = {
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/124.0.0.0 Safari/537.36",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
    "Gecko) Version/17.4 Mobile/15E148 Safari/604.1",
    "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/124.0.0.0 Mobile Safari/537.36",
    "curl/8.5.0"};

// Resident memory of this process in kB.
double residentKb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  // The second field of statm counts resident pages, so 25,000 pages of 4,096 bytes give 100,000
  // kB.
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

struct HistoryScene {
  bench::SellerBench seller;
  BusinessAccountPage* page = nullptr;
  // No real count equals -1, so the first useEntries call fills the store even for a count of 0.
  int entries = -1;
};

// Built on the first call and never deleted. Both benchmarks share it, so each must leave a loaded
// page in it for the next.
HistoryScene& historyScene() {
  static auto* scene = [] {
    auto* made = new HistoryScene;
    SideSheetRoute::setAnimationScaleForTesting(0);
    made->page = new BusinessAccountPage();
    made->seller.host(made->page);
    BusinessAccountPage* page = made->page;
    if (!bench::spinUntil([page] { return page->profileLoadsFinished() >= 1; })) {
      qFatal("the account did not load");
    }
    return made;
  }();
  return *scene;
}

// The library may call a benchmark several times while it settles the iteration count; repeated
// calls with the same count return at once and leave the server's entries alone.
void useEntries(HistoryScene& s, int count) {
  if (s.entries == count) return;
  s.seller.server->withState([count](devserver::DevState& state) {
    const devserver::User* user = state.users.byLogin("demo.seller");
    // Earlier entries go first: the benchmark waits for exactly count rows, and 5,000 added to 50
    // would never match.
    state.loginHistory.removeUser(user->id);
    for (int i = 0; i < count; ++i) {
      char stamp[40];
      // Days stop at 28, so the date exists in every month. Entry 4999 becomes 2025-09-13T07:13.
      // The stamps do not rise steadily with i: entry 671 falls on 28 February, entry 672 on 1
      // February.
      std::snprintf(stamp, sizeof stamp, "2025-%02d-%02dT%02d:%02d:00.000Z", 1 + (i / 600) % 12,
                    1 + (i / 24) % 28, i % 24, (i * 7) % 60);
      (void)state.loginHistory.record(user->identity(), stamp, std::string(kBenchAgents[i % 4]));
    }
  });
  s.entries = count;
}

// Passes over routes that are already closing, so a sheet on its way out is not taken for the new
// one. Null means that no sheet is up yet.
QWidget* openHistorySheet() {
  for (SideSheetRoute* route : SideSheetRoute::openSheets()) {
    if (!route->isClosing()) {
      if (auto* sheet = route->findChild<QWidget*>(QStringLiteral("login_history_sheet")))
        return sheet;
    }
  }
  return nullptr;
}

void closeSheets() {
  for (SideSheetRoute* route : SideSheetRoute::openSheets()) route->closeWith(nullptr);
  bench::spinUntil([] { return SideSheetRoute::openSheets().isEmpty(); }, 5000);
  bench::settleWidgets();
}

void BM_LoginHistoryFirstFrame(benchmark::State& state) {
  HistoryScene& s = historyScene();
  const int count = int(state.range(0));
  useEntries(s, count);
  double heldKb = 0;
  int built = 0;
  for (auto _ : state) {
    // Closing the previous sheet and reading the memory baseline stay outside the timing, and the
    // baseline is taken with that sheet closed.
    state.PauseTiming();
    closeSheets();
    const double before = residentKb();
    state.ResumeTiming();
    s.page->_showLoginHistoryModal(s.page, true);
    LazyRows* rows = nullptr;
    // Looks the list up afresh on every poll, since the sheet and its rows may appear at different
    // moments.
    if (!bench::spinUntil([&rows, count] {
          QWidget* sheet = openHistorySheet();
          rows = sheet ? sheet->findChild<LazyRows*>(QStringLiteral("history_rows")) : nullptr;
          return rows && rows->count() == count;
        })) {
      state.SkipWithError("the sheet did not list every sign-in");
      // After SkipWithError a range-for loop has to be left explicitly.
      break;
    }
    bench::settleWidgets();
    s.seller.paint();
    state.PauseTiming();
    // Keeps the largest growth, because later sheets can reuse memory the process already holds
    // and so show a smaller one.
    heldKb = std::max(heldKb, residentKb() - before);
    // Read while the sheet is still open, as rows belongs to it. It can differ from count, which
    // covers rows listed but not built.
    built = rows->builtRows();
    state.ResumeTiming();
  }
  closeSheets();
  state.counters["rows_built"] = built;
  state.counters["held_kB"] = heldKb;
}

// The yardstick: every row of three labels laid out in one column at once.
void BM_PlainLabelRows(benchmark::State& state) {
  HistoryScene& s = historyScene();
  const int count = int(state.range(0));
  for (auto _ : state) {
    auto* scroll = new QScrollArea();
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    for (int i = 0; i < count; ++i) {
      auto* row = new QWidget();
      auto* line = new QVBoxLayout(row);
      line->addWidget(new QLabel(QStringLiteral("Windows PC")));
      line->addWidget(new QLabel(QStringLiteral("01.03.2025 10:%1").arg(i % 60)));
      line->addWidget(new QLabel(QStringLiteral("Unknown Location • Successful")));
      column->addWidget(row);
    }
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    s.seller.host(scroll);
    bench::settleWidgets();
    s.seller.paint();
    state.PauseTiming();
    // The labels took the page's place in the shared scene, so a new page goes in and is loaded
    // before the next use, with the timer stopped.
    s.seller.host(s.page = new BusinessAccountPage());
    BusinessAccountPage* page = s.page;
    bench::spinUntil([page] { return page->profileLoadsFinished() >= 1; });
    state.ResumeTiming();
  }
}

BENCHMARK(BM_LoginHistoryFirstFrame)
    ->ArgName("entries")
    ->Arg(50)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);
// A fixed three iterations bound the run: at 5,000 rows each one creates 20,000 row and label
// widgets.
BENCHMARK(BM_PlainLabelRows)
    ->ArgName("rows")
    ->Arg(50)
    ->Arg(5000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv, [] { historyScene(); });
}
