#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

#include <optional>

class QPainter;

namespace tellumo::app {

// The glyphs the app draws itself, as vector paths on a 24-unit grid, so they stay sharp at
// any scale.
enum class QuillonGlyph {
  None,
  Check,
  Close,
  ChevronRight,
  ChevronLeft,
  Eye,
  EyeSlash,
  Plus,
  Search,
  Lock,
  Mail,
  Person,
  Trash,
  Settings,
  Bell,
  At,
  PersonCircle,
  Persons,
  Rider,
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
  CheckCircle,
  LockRotate,
  LockShield,
  Shield,
  Car,
  Hand,
  GoogleMark,
  // The outlined lock and the solid check disc, for screens whose icons are all line work.
  LockOutline,
  CheckCircleFilled,
  // The driver screens: tab entries (outline and filled), vehicles and what the dashboard shows.
  House,
  HouseFilled,
  Map,
  MapFilled,
  CubeBox,
  CubeBoxFilled,
  Conversation,
  ChatBubbleFilled,
  PersonFilled,
  Sparkle,
  NavigationArrow,
  Lorry,
  Bus,
  Box,
  Dollar,
  DollarCircle,
  Gavel,
  Star,
  StarFilled,
  BarChart,
  Loop,
  ArrowUpRight,
  ArrowDownRight,
  CreditCard,
  Speedometer,
  Cloud,
  LeafCycle,
  Info,
  Grid,
  // The seller's frame: the messenger entry's outline and the orders entry's solid form (the
  // sidebar marks the selected page with the solid one).
  ChatBubble,
  DocumentFilled,
  // Desktop tabs and the split view.
  SplitColumnsFilled,
  SplitRect,
  SplitRectFilled,
  RectPlain,
  ArrowCircleFilled,
  CloseCircleFilled,
  // Dashboard figures and periods.
  Bag,
  Infinity,
  CalendarMonth,
  DateRange,
  EventNote,
  History,
  // The driver registration's line icons (its solid cross disc is CloseCircleFilled above).
  PersonAdd,
  Hourglass,
  Refresh,
  Seal,
  LightBulb,
  ThumbsUp,
  Question,
  Warning,
  Bug,
  Clock,
  DocumentSearch,
  DocumentCheck,
  Pencil,
  ArrowRight,
  Exclamation,
  // The auction sheet's wagon types and the bid's send and split marks.
  Snowflake,
  Drop,
  Thermometer,
  PaperPlane,
  Branch,
  ArrowsLeftRight,
  // Route guidance: the maneuvers, and the solid marks of a pickup and of no maneuver.
  TurnLeft,
  TurnRight,
  StraightArrow,
  Roundabout,
  ExitSquare,
  BagFilled,
  NorthArrowFilled,
  // The driver's profile and account settings: photos, the birthday, devices of a sign-in and a
  // feature the device lacks.
  Camera,
  Gift,
  Laptop,
  Desktop,
  Block,
  // The seller's security and settings sheets.
  Power,
  Fingerprint,
  Paintbrush,
  // The identity capture: viewfinder frame and the turn-the-camera arrows.
  Viewfinder,
  CameraSwitch,
  // Leaving an account: a frame open on the left with an arrow out of it, pointing left.
  LeaveSquare,
};

// Line weights on the 24-unit grid: the kit's controls draw glyphs at the regular weight; icons
// handed out as QIcon (field prefixes, page tiles, summary rows) use the lighter outline weight.
inline constexpr double kQuillonGlyphStroke = 2.0;
inline constexpr double kQuillonIconStroke = 1.7;

// An icon as the kit's controls take it: a glyph (or any QIcon), with an optional size and
// colour; unset ones take the control's defaults.
struct QuillonIcon {
  QuillonGlyph glyph = QuillonGlyph::None;
  std::optional<double> size;
  std::optional<QColor> color;
  QIcon icon;

  [[nodiscard]] bool isNull() const { return glyph == QuillonGlyph::None && icon.isNull(); }
};

void paintQuillonGlyph(QPainter& painter, QuillonGlyph glyph, const QRectF& box,
                       const QColor& color, double strokeWidth = kQuillonGlyphStroke);
// The glyph as a QIcon in one colour, for widgets and screens that take a QIcon or a pixmap.
[[nodiscard]] QIcon quillonIcon(QuillonGlyph glyph, const QColor& color,
                                double strokeWidth = kQuillonIconStroke);
// Paints `icon` centred on `centre`, with the control's defaults for what the icon leaves open.
void paintQuillonIcon(QPainter& painter, const QuillonIcon& icon, const QPointF& centre,
                      double defaultSize, const QColor& defaultColor);

}  // namespace tellumo::app
