/*
 * Turns the text a payment field holds after an edit into the text it shows. Each formatter keeps
 * only the characters it accepts, stops at its maximum length and returns the result with the
 * caret at the end. Separators are filtered out with the rest and put in again from scratch, so
 * text that is already formatted comes back unchanged. The IBAN and routing number formatters also
 * report what they recognise through callbacks, guarded by an optional context object.
 */
#include "shared/widgets/payment_input_formatters.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "shared/widgets/iban_bank_tables.h"
#include "shared/widgets/iban_lookup.h"

namespace tellumo::app {

namespace {

// Plain ASCII ranges: QChar::isLetterOrDigit() would also let accented letters and the digits of
// other scripts through.
bool isAsciiLetterOrDigit(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

QString alnumUpper(const QString& text, int maxLength) {
  QString out;
  for (const QChar c : text) {
    // The limit counts kept characters, so spaces and other dropped ones in a pasted text do not
    // use it up.
    if (out.size() >= maxLength) break;
    if (isAsciiLetterOrDigit(c)) out.append(c.toUpper());
  }
  return out;
}

QString digits(const QString& text, int maxLength) {
  QString out;
  for (const QChar c : text) {
    if (out.size() >= maxLength) break;
    if (c >= u'0' && c <= u'9') out.append(c);
  }
  return out;
}

QString groupsOfFour(const QString& text) {
  QString out;
  out.reserve(text.size() + text.size() / 4);
  for (qsizetype i = 0; i < text.size(); ++i) {
    // The space waits for the character after it: "12345678" gives "1234 5678" with nothing
    // trailing, and a ninth character brings the next space.
    if (i > 0 && i % 4 == 0) out.append(u' ');
    out.append(text.at(i));
  }
  return out;
}


}  // namespace

IbanInputFormatter::IbanInputFormatter(QObject* context, TextCallback onBankDetected,
                                       TextCallback onBicDetected)
    : _context(context),
      _hasContext(context != nullptr),
      _onBankDetected(std::move(onBankDetected)),
      _onBicDetected(std::move(onBicDetected)) {}

QString IbanInputFormatter::compact(const QString& text) { return alnumUpper(text, kMaxLength); }

QuillonEditValue IbanInputFormatter::operator()(const QuillonEditValue& /*before*/,
                                                const QuillonEditValue& after) const {
  const QString iban = compact(after.text);
  // A null `_context` has two meanings, told apart by `_hasContext`: none was given, so detection
  // goes on, or it has been destroyed, so detection stops.
  if (iban.size() >= 8 && _onBankDetected && !(_hasContext && !_context)) {
    const QString local = localBankName(iban);
    if (!local.isEmpty()) {
      // A hit in the built-in tables is reported before the formatted text is returned, and it
      // reports no BIC.
      _onBankDetected(local);
    } else if (iban.size() >= 15) {
      IbanLookup::instance().schedule(
          iban, IbanLookupClient{_context, _hasContext, _onBankDetected, _onBicDetected});
    }
  }
  return QuillonEditValue::atEnd(groupsOfFour(iban));
}

QuillonEditValue BicInputFormatter::operator()(const QuillonEditValue& /*before*/,
                                               const QuillonEditValue& after) const {
  return QuillonEditValue::atEnd(alnumUpper(after.text, 11));
}

QuillonEditValue CardNumberInputFormatter::operator()(const QuillonEditValue& /*before*/,
                                                      const QuillonEditValue& after) const {
  return QuillonEditValue::atEnd(groupsOfFour(digits(after.text, 16)));
}

QuillonEditValue CardExpiryInputFormatter::operator()(const QuillonEditValue& /*before*/,
                                                      const QuillonEditValue& after) const {
  QString d = digits(after.text, 4);
  // Waiting for a third digit lets backspace get past the slash: "12/3" becomes "12/", which the
  // digit filter turns into "12".
  if (d.size() > 2) d.insert(2, u'/');
  return QuillonEditValue::atEnd(d);
}

QuillonEditValue CardCvcInputFormatter::operator()(const QuillonEditValue& /*before*/,
                                                   const QuillonEditValue& after) const {
  return QuillonEditValue::atEnd(digits(after.text, 4));
}

RoutingNumberInputFormatter::RoutingNumberInputFormatter(TextCallback onRoutingNumberComplete,
                                                         QObject* context)
    : _onComplete(std::move(onRoutingNumberComplete)),
      _context(context),
      _hasContext(context != nullptr) {}

QuillonEditValue RoutingNumberInputFormatter::operator()(const QuillonEditValue& /*before*/,
                                                         const QuillonEditValue& after) const {
  const QString routing = digits(after.text, 9);
  if (routing.size() == 9 && _onComplete) {
    // Without a context the application object receives the call. Qt drops a queued call whose
    // receiver is destroyed first, and the lambda holds copies, so it does not need this formatter
    // to live on.
    QObject* receiver = _hasContext ? _context.data() : QCoreApplication::instance();
    if (receiver) {
      // Queued: the field shows the ninth digit before the caller reacts to it.
      QMetaObject::invokeMethod(
          receiver, [callback = _onComplete, routing]() { callback(routing); },
          Qt::QueuedConnection);
    }
  }
  return QuillonEditValue::atEnd(routing);
}

}  // namespace tellumo::app
