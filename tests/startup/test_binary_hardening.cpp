// The shipped binaries carry the hardening the build asks for: read-only relocations bound at
// start, position-independent executables, stack canaries and checked libc calls. Read from the
// ELF files themselves, so a target that drops the flags fails here.
#include <elf.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cstring>

#include "support/test_main.h"

namespace {

struct HardeningFacts {
  bool readable = false;
  bool executable = false;  // ET_DYN with the PIE flag, or ET_EXEC
  bool pie = false;
  bool relro = false;
  bool bindNow = false;
  QSet<QByteArray> undefinedSymbols;
  QList<QByteArray> needed;  // DT_NEEDED: the libraries loaded with it
};

template <typename T>
bool hardeningReadAt(const uchar* data, qint64 size, quint64 offset, T* out) {
  if (offset > quint64(size) || quint64(size) - offset < sizeof(T)) return false;
  std::memcpy(out, data + offset, sizeof(T));
  return true;
}

HardeningFacts hardeningFactsOf(const QString& path) {
  HardeningFacts facts;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return facts;
  const qint64 size = file.size();
  const uchar* data = file.map(0, size);
  if (data == nullptr) return facts;
  Elf64_Ehdr header{};
  if (!hardeningReadAt(data, size, 0, &header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return facts;
  facts.readable = true;

  quint64 dynamicOffset = 0, dynamicSize = 0;
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr program{};
    if (!hardeningReadAt(data, size, header.e_phoff + quint64(i) * header.e_phentsize, &program))
      break;
    if (program.p_type == PT_GNU_RELRO) facts.relro = true;
    if (program.p_type == PT_DYNAMIC) {
      dynamicOffset = program.p_offset;
      dynamicSize = program.p_filesz;
    }
    if (program.p_type == PT_INTERP) facts.executable = true;
  }
  for (quint64 at = dynamicOffset;
       dynamicSize > 0 && at + sizeof(Elf64_Dyn) <= dynamicOffset + dynamicSize;
       at += sizeof(Elf64_Dyn)) {
    Elf64_Dyn entry{};
    if (!hardeningReadAt(data, size, at, &entry) || entry.d_tag == DT_NULL) break;
    if (entry.d_tag == DT_FLAGS && (entry.d_un.d_val & DF_BIND_NOW)) facts.bindNow = true;
    if (entry.d_tag == DT_FLAGS_1 && (entry.d_un.d_val & DF_1_NOW)) facts.bindNow = true;
    if (entry.d_tag == DT_FLAGS_1 && (entry.d_un.d_val & DF_1_PIE)) facts.pie = true;
  }
  if (header.e_type != ET_DYN) facts.pie = false;

  // Imported symbols: the dynamic symbol table's undefined entries.
  for (int i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section{};
    if (!hardeningReadAt(data, size, header.e_shoff + quint64(i) * header.e_shentsize, &section))
      break;
    if ((section.sh_type != SHT_DYNSYM && section.sh_type != SHT_DYNAMIC) ||
        section.sh_entsize == 0)
      continue;
    Elf64_Shdr strings{};
    if (!hardeningReadAt(data, size, header.e_shoff + quint64(section.sh_link) * header.e_shentsize,
                         &strings))
      break;
    if (section.sh_type == SHT_DYNAMIC) {
      for (quint64 at = section.sh_offset;
           at + sizeof(Elf64_Dyn) <= section.sh_offset + section.sh_size;
           at += section.sh_entsize) {
        Elf64_Dyn entry{};
        if (!hardeningReadAt(data, size, at, &entry) || entry.d_tag == DT_NULL) break;
        if (entry.d_tag != DT_NEEDED || entry.d_un.d_val >= strings.sh_size) continue;
        const char* name =
            reinterpret_cast<const char*>(data + strings.sh_offset + entry.d_un.d_val);
        facts.needed << QByteArray(name, qstrnlen(name, strings.sh_size - entry.d_un.d_val));
      }
      continue;
    }
    for (quint64 at = section.sh_offset;
         at + sizeof(Elf64_Sym) <= section.sh_offset + section.sh_size; at += section.sh_entsize) {
      Elf64_Sym symbol{};
      if (!hardeningReadAt(data, size, at, &symbol) || symbol.st_shndx != SHN_UNDEF) continue;
      if (symbol.st_name >= strings.sh_size) continue;
      const char* name = reinterpret_cast<const char*>(data + strings.sh_offset + symbol.st_name);
      facts.undefinedSymbols.insert(
          QByteArray(name, qstrnlen(name, strings.sh_size - symbol.st_name)));
    }
  }
  return facts;
}

bool hardeningHasChecked(const QSet<QByteArray>& symbols) {
  for (const QByteArray& name : symbols)
    if (name.startsWith("__") && name.endsWith("_chk") && name != "__stack_chk_fail") return true;
  return false;
}

}  // namespace

class TestBinaryHardening : public QObject {
  Q_OBJECT
 private slots:
  void shippedBinariesAreHardened_data();
  void shippedBinariesAreHardened();
  void startUpLeavesTheHeavyLibrariesOut_data();
  void startUpLeavesTheHeavyLibrariesOut();
  void startModuleNeedsOnlyTheToolkit();
};

void TestBinaryHardening::shippedBinariesAreHardened_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<bool>("fortified");
  const QStringList paths =
      qEnvironmentVariable("TELLUMO_HARDENED_BINARIES").split(':', Qt::SkipEmptyParts);
  QVERIFY2(!paths.isEmpty(), "TELLUMO_HARDENED_BINARIES names no file");
  for (const QString& path : paths)
    QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path << true;
  // Small modules may call no libc function whose buffer size the compiler knows, so they may
  // have no checked call to show for _FORTIFY_SOURCE; the other flags hold for them all the same.
  const QStringList modules =
      qEnvironmentVariable("TELLUMO_HARDENED_MODULES").split(':', Qt::SkipEmptyParts);
  for (const QString& path : modules)
    QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path << false;
}

void TestBinaryHardening::shippedBinariesAreHardened() {
  QFETCH(QString, path);
  QFETCH(bool, fortified);
  const HardeningFacts facts = hardeningFactsOf(path);
  QVERIFY2(facts.readable, qPrintable(path + " is no readable 64-bit ELF file"));
  QVERIFY2(facts.relro, "no PT_GNU_RELRO segment (-z relro)");
  QVERIFY2(facts.bindNow, "symbols not bound at start (-z now)");
  if (facts.executable) QVERIFY2(facts.pie, "executable not position-independent (-pie)");
  QVERIFY2(facts.undefinedSymbols.contains("__stack_chk_fail"),
           "no stack canaries (-fstack-protector-strong)");
  if (fortified)
    QVERIFY2(hardeningHasChecked(facts.undefinedSymbols),
             "no checked libc calls (_FORTIFY_SOURCE)");
}

// Qt Multimedia with its audio stack and the barcode reader come with data/camera.so, Qt
// PrintSupport and Qt Pdf with data/printing.so, QtKeychain with data/secure_storage.so and Qt
// Positioning with data/location.so, each on first use; the program and its modules must not
// pull them in at start.
void TestBinaryHardening::startUpLeavesTheHeavyLibrariesOut_data() {
  QTest::addColumn<QString>("module");
  QTest::addColumn<QByteArrayList>("libraries");
  QTest::newRow("camera") << qEnvironmentVariable("TELLUMO_CAMERA_MODULE")
                          << QByteArrayList{"libQt6Multimedia", "libZXing"};
  QTest::newRow("printing") << qEnvironmentVariable("TELLUMO_PRINTING_MODULE")
                            << QByteArrayList{"libQt6PrintSupport", "libQt6Pdf"};
  QTest::newRow("secure storage") << qEnvironmentVariable("TELLUMO_SECURE_STORAGE_MODULE")
                                  << QByteArrayList{"libqt6keychain"};
  QTest::newRow("location") << qEnvironmentVariable("TELLUMO_LOCATION_MODULE")
                            << QByteArrayList{"libQt6Positioning"};
}

void TestBinaryHardening::startUpLeavesTheHeavyLibrariesOut() {
  QFETCH(QString, module);
  QFETCH(QByteArrayList, libraries);
  const auto loadsAny = [&libraries](const HardeningFacts& facts) {
    for (const QByteArray& name : facts.needed)
      for (const QByteArray& library : libraries)
        if (name.startsWith(library)) return true;
    return false;
  };
  const HardeningFacts own = hardeningFactsOf(module);
  QVERIFY2(own.readable, qPrintable(module + " is no readable 64-bit ELF file"));
  QVERIFY2(loadsAny(own), "the module itself names none of its libraries");
  const QStringList paths =
      qEnvironmentVariable("TELLUMO_STARTUP_BINARIES").split(':', Qt::SkipEmptyParts);
  QVERIFY(!paths.isEmpty());
  for (const QString& path : paths) {
    const HardeningFacts facts = hardeningFactsOf(path);
    QVERIFY2(facts.readable && !facts.needed.isEmpty(), qPrintable(path));
    QVERIFY2(!loadsAny(facts), qPrintable(path + " loads " + facts.needed.join(' ')));
  }
}

// The start module draws the first frame before anything else is loaded: it may bring nothing
// beyond what the window itself needs. Qt Gui's GL libraries (loaded with Qt Gui anyway) and
// the sanitizer runtimes appear in the CI build's list.
void TestBinaryHardening::startModuleNeedsOnlyTheToolkit() {
  const HardeningFacts facts = hardeningFactsOf(qEnvironmentVariable("TELLUMO_START_MODULE"));
  QVERIFY(facts.readable);
  QVERIFY(facts.needed.contains("libQt6Widgets.so.6"));
  const QByteArrayList allowed{"libtellumo_engine.so", "libQt6Widgets.so", "libQt6Gui.so",
                               "libQt6Core.so",        "libstdc++.so",     "libm.so",
                               "libgcc_s.so",          "libc.so",          "libGLX.so",
                               "libOpenGL.so",         "libasan.so",       "libubsan.so"};
  for (const QByteArray& name : facts.needed) {
    const bool known = std::any_of(allowed.begin(), allowed.end(),
                                   [&name](const QByteArray& a) { return name.startsWith(a); });
    QVERIFY2(known, "the start module loads " + name);
  }
}

TELLUMO_TEST_APPLESS_MAIN(TestBinaryHardening)
#include "test_binary_hardening.moc"
