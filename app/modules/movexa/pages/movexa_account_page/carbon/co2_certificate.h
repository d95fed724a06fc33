#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tellumo::app {

class AppLocalizations;

namespace carbon {
struct CertificateFigures;
}

// The one-page A4 CO2 certificate as PDF bytes: the figures of the recorded months, their
// table and the calculation note, with real text a PDF reader can extract. Empty when the
// document could not be made (`error` says why). A null `logo` is left out.
[[nodiscard]] QByteArray buildCo2Certificate(const carbon::CertificateFigures& figures,
                                             const AppLocalizations& t, const QImage& logo,
                                             QString* error = nullptr);

}  // namespace tellumo::app
