#pragma once

#include <QColor>
#include <QIcon>

namespace tellumo::app {

// The outline icons of the registration screens that the kit's glyph set lacks, drawn as
// vectors so they stay sharp at any scale.
enum class RegisterGlyph {
  At,
  Person,
  PersonCircle,
  Persons,
  Rider,
  Mail,
  MailBadge,
  Calendar,
  Briefcase,
  Document,
  Globe,
  Pin,
  Phone,
  Buildings,
  ShieldCheck,
  ChevronDown,
  ChevronLeft,
  Check,
  CheckCircle,
  Cross,
};

[[nodiscard]] QIcon registerIcon(RegisterGlyph glyph, const QColor& color);

}  // namespace tellumo::app
